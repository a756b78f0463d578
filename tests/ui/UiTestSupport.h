#pragma once
// Fixtures for the window tests: a port object on an in-memory line to the virtual
// device in virtual time, a scripted port listing, and a recorder that answers
// message boxes at once instead of waiting for a user.

#include "host/BoxFlags.h"
#include "rs232/CRs232.h"
#include "line/MemorySerialDevice.h"
#include "portnames/PortListing.h"
#include "device/VirtualDevice.h"
#include "ui/DialogGroupBox.h"
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>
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
    std::vector<std::string> List() override { return Names; }
};

// Opens every name onto a line to a fresh virtual device, unless told to refuse.
class VirtualDeviceFactory final : public SerialDeviceFactory {
public:
    explicit VirtualDeviceFactory(Clock& clock) : clock_(clock) {}
    std::vector<std::string> Opened;
    bool Refuse = false;
    sim::VirtualDevice* LastDevice = nullptr;

    std::unique_ptr<SerialDevice> Open(const std::string& portName, int& errorCode) override
    {
        Opened.push_back(portName);
        if (Refuse) {
            errorCode = 2;
            return nullptr;
        }
        auto device = std::make_unique<sim::VirtualDevice>();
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
        PortEnvironment environment;
        environment.Devices = &Devices;
        environment.Time = &Time;
        environment.ProfilePath = profilePath;
        environment.ShowStatus = [this](const std::string& report) { StatusReports.push_back(report); };
        environment.Ports = &Ports;
        Port = std::make_unique<CRs232>(std::move(environment));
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

} // namespace tavlik::test
