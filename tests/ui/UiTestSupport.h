#pragma once
// Fixtures for the window tests: a port object on an in-memory line to the virtual
// device in virtual time, a scripted port listing, and a recorder that answers
// message boxes at once instead of waiting for a user.

#include "host/BoxFlags.h"
#include "rs232/CRs232.h"
#include "line/MemorySerialDevice.h"
#include "portnames/PortListing.h"
#include "emulator/VirtualDevice.h"
#include "ui/CTavlikDlg.h"
#include "ui/DialogGroupBox.h"
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QMessageBox>
#include <QStringList>
#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavlik::test {

class ScriptedPortLister final : public PortLister {
public:
    std::vector<std::string> Names;
    std::vector<PortDetails> Details; // what Describe answers; the names alone when empty
    std::vector<std::string> List() override { return Names; }
    std::vector<PortDetails> Describe() override { return Details.empty() ? PortLister::Describe() : Details; }
};

// Opens every name onto a line to a fresh virtual device, unless told to refuse.
class VirtualDeviceFactory final : public SerialDeviceFactory {
public:
    explicit VirtualDeviceFactory(Clock& clock) : clock_(clock) {}
    std::vector<std::string> Opened;
    bool Refuse = false;
    emulator::VirtualDevice* LastDevice = nullptr;
    // Another board in the virtual device's place (an emulated Arduino board); empty: none.
    std::function<std::unique_ptr<LinkPeer>()> MakeBoard;

    std::unique_ptr<SerialDevice> Open(const std::string& portName, int& errorCode) override
    {
        Opened.push_back(portName);
        if (Refuse) {
            errorCode = 2;
            return nullptr;
        }
        if (MakeBoard)
            return std::make_unique<MemorySerialDevice>(MakeBoard(), clock_);
        auto device = std::make_unique<emulator::VirtualDevice>();
        LastDevice = device.get();
        return std::make_unique<MemorySerialDevice>(std::move(device), clock_);
    }

private:
    Clock& clock_;
};

struct PortFixture {
    QTemporaryDir Directory;
    ManualClock Time;
    VirtualDeviceFactory Devices{Time};
    ScriptedPortLister Ports;
    std::vector<std::string> StatusReports;
    PortEnvironment Environment;
    std::unique_ptr<CRs232> Port;

    // The profile is written first when its text is given; prepare, when given, runs
    // then too, before the port object is made.
    explicit PortFixture(std::vector<std::string> portNames = {}, const std::string& profileText = "",
                         const std::function<void(PortFixture&, const std::string& profilePath)>& prepare = {})
    {
        Ports.Names = std::move(portNames);
        std::string profilePath = Directory.filePath(QStringLiteral("tavlik.INI")).toStdString();
        if (!profileText.empty()) {
            FILE* file = std::fopen(profilePath.c_str(), "w");
            std::fputs(profileText.c_str(), file);
            std::fclose(file);
        }
        if (prepare)
            prepare(*this, profilePath);
        Environment.Devices = &Devices;
        Environment.Time = &Time;
        Environment.ProfilePath = profilePath;
        Environment.ShowStatus = [this](const std::string& report) { StatusReports.push_back(report); };
        Environment.Ports = &Ports;
        Port = std::make_unique<CRs232>(Environment);
    }

    QString ProfilePath() const { return QString::fromStdString(Environment.ProfilePath); }
    // The profile's whole text.
    QString ProfileText() const
    {
        QFile file(ProfilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Ends the run as the program does (the port object saves the settings) and starts
    // the next on the same profile.
    void Restart()
    {
        Port.reset();
        Port = std::make_unique<CRs232>(Environment);
    }
};

struct RecordedBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon;
    QMessageBox::StandardButtons Buttons;
    bool Modal;
};

// Records each box and answers it: IDOK for OK boxes, the queued answers (else
// IDYES) for Yes/No questions. OnBox, when set, runs while the box is "open".
class BoxRecorder {
public:
    std::vector<RecordedBox> Boxes;
    std::deque<int> YesNoAnswers;
    std::function<void()> OnBox;

    BoxRunner Runner()
    {
        return [this](QMessageBox& box) {
            Boxes.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons(),
                             box.windowModality() != Qt::NonModal});
            if (OnBox)
                OnBox();
            if (!box.standardButtons().testFlag(QMessageBox::Yes))
                return IDOK;
            if (YesNoAnswers.empty())
                return IDYES;
            int answer = YesNoAnswers.front();
            YesNoAnswers.pop_front();
            return answer;
        };
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const RecordedBox& box : Boxes)
            texts << box.Text;
        return texts;
    }
};

// A main window on a port fixture, with its boxes answered; Restart ends the run and
// opens the next on the same profile, as a user who closes and starts the program.
struct WindowRun {
    std::unique_ptr<PortFixture> Fixture;
    std::unique_ptr<CTavlikDlg> Window;
    BoxRecorder Boxes;
    // Runs on every new window before the test uses it (file dialogs, sub-dialogs).
    std::function<void(CTavlikDlg&)> Prepare;

    void Start(std::vector<std::string> portNames = {}, const std::string& profileText = "",
               const std::function<void(PortFixture&, const std::string& profilePath)>& prepare = {})
    {
        Window.reset();
        Fixture = std::make_unique<PortFixture>(std::move(portNames), profileText, prepare);
        Open();
    }
    void Restart()
    {
        Window.reset();
        Fixture->Restart();
        Open();
    }
    void End()
    {
        Window.reset();
        Fixture.reset();
    }

private:
    void Open()
    {
        Boxes = BoxRecorder();
        Window = std::make_unique<CTavlikDlg>(Fixture->Port.get());
        Window->SetBoxRunner(Boxes.Runner());
        if (Prepare)
            Prepare(*Window);
    }
};

// Writes text into a new file; answers its path.
inline QString WriteTextFile(const QString& path, const char* text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

// Every control that a group box of window frames (more than half of it lies inside
// the box) but whose rectangle leaves the frame or runs into the title; empty when none does.
inline QStringList ControlsCrossingGroupFrames(QWidget& window)
{
    const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
    QStringList crossing;
    for (DialogGroupBox* group : window.findChildren<DialogGroupBox*>()) {
        const QPoint origin = group->geometry().topLeft();
        const QRect inside = group->FrameRect().translated(origin).adjusted(1, 1, -1, -1);
        const QRect title = group->TitleRect().translated(origin);
        for (QWidget* control : group->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect overlap = group->geometry().intersected(control->geometry());
            if (control == group || 2 * area(overlap) <= area(control->geometry()))
                continue;
            auto* framedGroup = qobject_cast<DialogGroupBox*>(control);
            const QRect shape = framedGroup != nullptr ? framedGroup->FrameRect().translated(control->pos())
                                                       : control->geometry();
            if (!inside.contains(shape) || shape.intersects(title))
                crossing << group->title() + QStringLiteral(" / ") + control->metaObject()->className() + u' ' +
                                control->objectName();
        }
    }
    return crossing;
}

// The text a control shows: caption, title, contents.
inline QString TextOf(QWidget* control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return group->title();
    if (auto* panel = qobject_cast<QPlainTextEdit*>(control))
        return panel->toPlainText();
    return QString();
}

// Room the caption needs inside its control, as the style draws it.
inline QSize CaptionNeeds(QWidget* control)
{
    QFontMetrics metrics(control->font());
    const QString text = TextOf(control);
    QStyle* style = control->style();
    if (qobject_cast<QCheckBox*>(control) != nullptr) {
        int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control) +
                        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control);
        return {indicator + metrics.horizontalAdvance(text), metrics.height()};
    }
    if (qobject_cast<QPushButton*>(control) != nullptr) {
        int margin = 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control);
        if (control->inherits("tavlik::WrappingButton")) {
            QRect wrapped = metrics.boundingRect(QRect(0, 0, control->width() - margin, 1000),
                                                 Qt::AlignCenter | Qt::TextWordWrap, text);
            return {wrapped.width() + margin, wrapped.height()};
        }
        return {metrics.horizontalAdvance(text) + margin, metrics.height()};
    }
    if (qobject_cast<QGroupBox*>(control) != nullptr)
        return {metrics.horizontalAdvance(text), metrics.height()};
    return {metrics.horizontalAdvance(text), metrics.height()};
}

} // namespace tavlik::test
