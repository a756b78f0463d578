/*
 * Turns reports about the port, the device and the jobs into four labels on the status bar. Each
 * reporting method stores its values in members and then calls Render, which rebuilds all four
 * texts from them, so a language change needs just another Render. JobBegan must come before
 * UnitDone and JobEnded, which measure from the start time it stores, and all three need times
 * from one clock. No timer runs here: a shown duration moves on when one of these calls arrives.
 */
#include "ui/WindowStatus.h"

#include "ui/Captions.h"

#include <QLabel>
#include <QStatusBar>

namespace tavlik {
namespace {

constexpr const char* kContext = "CTavlikDlg";

QLabel* AddField(QStatusBar& bar, const char* name, int stretch)
{
    auto* label = new QLabel(&bar);
    label->setObjectName(QString::fromLatin1(name));
    // Keeps Qt from reading markup into a port name, a failure reason or a result text that
    // happens to contain tags.
    label->setTextFormat(Qt::PlainText);
    bar.addWidget(label, stretch);
    return label;
}

} // namespace

QString DurationText(std::int64_t micros)
{
    // Drops the fraction of a second and lifts a negative span to zero. Minutes run on past an
    // hour: 3725 s gives "62:05".
    const std::int64_t seconds = std::max<std::int64_t>(0, micros / 1000000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

WindowStatus::WindowStatus(QStatusBar& bar)
    : port_(AddField(bar, "statusPort", 0)), device_(AddField(bar, "statusDevice", 0)),
      job_(AddField(bar, "statusJob", 0)), result_(AddField(bar, "statusResult", 1))
{
    bar.setSizeGripEnabled(true);
    Render();
}

void WindowStatus::ShowPort(const std::string& name, PortState state, const std::string& reason)
{
    portName_ = name;
    portState_ = state;
    portReason_ = reason;
    Render();
}

void WindowStatus::ShowDevice(const DeviceIdentity& device)
{
    deviceShown_ = device;
    Render();
}

void WindowStatus::JobBegan(const char* job, bool drivesBar, std::int64_t nowMicros)
{
    // Just the pointer is kept, and Render translates it again on later calls, even after the job
    // has ended, so job must point to text that outlives this object, such as a literal.
    runningJob_ = job;
    if (drivesBar)
        barJob_ = job;
    running_ = true;
    began_ = nowMicros;
    elapsed_ = 0;
    left_ = -1;
    Render();
}

void WindowStatus::UnitDone(int done, int total, std::int64_t nowMicros)
{
    // With 20 of 50 units done after 10 s, left_ becomes 10 * 30 / 20 = 15 s. No units done would
    // divide by zero, and more done than total would give a negative time; both yield -1, for
    // which Render shows no estimate.
    elapsed_ = nowMicros - began_;
    // The units so far at the pace so far.
    left_ = done > 0 && total >= done ? elapsed_ * (total - done) / done : -1;
    Render();
}

void WindowStatus::JobEnded(JobOutcome outcome, const std::string& text, std::int64_t nowMicros)
{
    elapsed_ = nowMicros - began_;
    running_ = false;
    anyResult_ = true;
    lastOutcome_ = outcome;
    lastText_ = text;
    lastJob_ = runningJob_;
    Render();
}

void WindowStatus::Retranslate() { Render(); }

void WindowStatus::Render()
{
    QString port;
    const QString name = QString::fromStdString(portName_);
    switch (portState_) {
    case PortState::Open:
        port = Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "%1: открыт")).arg(name);
        break;
    case PortState::Closed:
        port = Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "%1: закрыт")).arg(name);
        break;
    case PortState::Failed:
        // One arg call fills both places at once, so a "%2" inside the port name is not taken for
        // the place of the reason.
        port = Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "%1: не открылся (%2)"))
                   .arg(name, QString::fromStdString(portReason_));
        break;
    case PortState::Gone:
        port = Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "%1: устройство пропало")).arg(name);
        break;
    }
    port_->setText(port);

    QStringList device;
    if (!deviceShown_.Part.empty())
        device << QString::fromStdString(deviceShown_.Part);
    if (!deviceShown_.Loader.empty())
        device << QString::fromStdString(deviceShown_.Loader);
    device_->setText(device.join(QStringLiteral(", ")));
    device_->setVisible(!device.isEmpty());

    QString job;
    if (running_) {
        job = Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "%1: идёт %2"))
                  .arg(Translated(kContext, runningJob_), DurationText(elapsed_));
        if (left_ >= 0)
            job += Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", ", осталось около %1")).arg(DurationText(left_));
    } else if (barJob_ != nullptr) {
        job = Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "Полоса: %1")).arg(Translated(kContext, barJob_));
    }
    job_->setText(job);
    job_->setVisible(!job.isEmpty());

    QString result;
    if (anyResult_) {
        const QString what = lastJob_ != nullptr ? Translated(kContext, lastJob_) : QString();
        // The macro marks the text for the translation tools and returns it unchanged; the lookup
        // comes below, once the outcome has picked the format.
        const char* format = QT_TRANSLATE_NOOP("CTavlikDlg", "%1: готово за %2");
        if (lastOutcome_ == JobOutcome::Failed)
            format = QT_TRANSLATE_NOOP("CTavlikDlg", "%1: ошибка за %2");
        else if (lastOutcome_ == JobOutcome::Cancelled)
            format = QT_TRANSLATE_NOOP("CTavlikDlg", "%1: отменено через %2");
        result = Translated(kContext, format).arg(what, DurationText(elapsed_));
        if (!lastText_.empty())
            result += QStringLiteral(" - ") + QString::fromStdString(lastText_);
    }
    result_->setText(result);
}

QString WindowStatus::PortText() const { return port_->text(); }
QString WindowStatus::DeviceText() const { return device_->text(); }
QString WindowStatus::JobText() const { return job_->text(); }
QString WindowStatus::ResultText() const { return result_->text(); }

} // namespace tavlik
