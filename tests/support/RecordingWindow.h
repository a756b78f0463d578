#pragma once
// The job events of a window that records what it would show, for tests: the main
// window's own mapping of each event (ui/WindowEvents.h) runs on services that record
// each step in the window's terms, with the texts as the jobs wrote them. Questions
// answer with scripted replies; file dialogs return scripted paths.

#include "ui/ControlIds.h"
#include "ui/WindowEvents.h"

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tavlik::test {

struct ShownBox {
    std::string Text;
    unsigned Flags;
    bool operator==(const ShownBox&) const = default;
};

inline std::string Unchanged(const std::string& text) { return text; }

// What the recording window has recorded and the answers it has been given.
struct WindowRecord {
    // Everything in the order it happened, for tests of reporting order:
    // "box:<text>", "log:<text>", "text:<id>:<text>", "enable:<id>:<0|1>",
    // "check:<id>:<0|1>", "progress:<n>", "pump", "dialog:<title>", "end".
    std::vector<std::string> Events;
    std::vector<ShownBox> Boxes;
    std::string LogText;
    std::string PanelText; // what control 1004 shows
    std::map<int, std::string> Texts;
    std::map<int, bool> Enabled;
    std::map<int, bool> Checked;
    int Progress = 0;
    int Pumps = 0;
    bool Ended = false;

    // Answers of the questions, in order (IDYES when empty).
    std::deque<int> YesNoAnswers;
    // Paths the file dialogs return, in order; an empty string cancels. When the queue
    // is empty the dialog is cancelled.
    std::deque<std::string> DialogPaths;
    std::vector<FileDialogRequest> Dialogs;
    // What ReplaceExistingFile answers; each question is an event "replace:<path>".
    bool ReplaceAnswer = true;
    // Every result reported, in order.
    std::vector<JobResult> Results;
};

class RecordingWindow : public WindowRecord, public WindowEvents<RecordingWindow, &Unchanged> {
public:
    RecordingWindow() : WindowEvents(*this) {}
    // A copy records on its own, from what the original had recorded.
    RecordingWindow(const RecordingWindow& other) : WindowRecord(other), WindowEvents(*this) {}
    RecordingWindow& operator=(const RecordingWindow& other)
    {
        WindowRecord::operator=(other);
        return *this;
    }

    // What the window gives a job of its lock boxes.
    std::array<bool, 4> LockBits()
    {
        std::array<bool, 4> ticked{};
        for (std::size_t i = 0; i < ticked.size(); ++i)
            ticked[i] = Checked[kLockBoxIds[i]];
        return ticked;
    }

    // The window's own services, which the events below use as the window does.
    virtual int MessageBox(const std::string& text, unsigned flags)
    {
        Boxes.push_back({text, flags});
        Events.push_back("box:" + text);
        if ((flags & 0xF) == MB_YESNO) {
            if (YesNoAnswers.empty())
                return IDYES;
            int answer = YesNoAnswers.front();
            YesNoAnswers.pop_front();
            return answer;
        }
        return IDOK;
    }
    void SetItemText(int id, const std::string& text)
    {
        Texts[id] = text;
        if (id == IDC_LOG)
            PanelText = text;
        Events.push_back("text:" + std::to_string(id) + ":" + text);
    }
    void EnableItem(int id, bool enable)
    {
        Enabled[id] = enable;
        Events.push_back("enable:" + std::to_string(id) + ":" + (enable ? "1" : "0"));
    }
    void CheckItem(int id, bool checked)
    {
        Checked[id] = checked;
        Events.push_back("check:" + std::to_string(id) + ":" + (checked ? "1" : "0"));
    }
    virtual void AppendLog(const std::string& text)
    {
        LogText += text;
        PanelText = LogText;
        Events.push_back("log:" + text);
    }
    void SetProgress(int position)
    {
        Progress = position;
        Events.push_back("progress:" + std::to_string(position));
    }
    virtual void PumpEvents()
    {
        ++Pumps;
        Events.push_back("pump");
    }

    bool FileDialog(const FileDialogRequest& request, std::string& chosenPath)
    {
        Dialogs.push_back(request);
        Events.push_back("dialog:" + request.Title);
        if (DialogPaths.empty())
            return false;
        std::string path = DialogPaths.front();
        DialogPaths.pop_front();
        if (path.empty())
            return false;
        chosenPath = path;
        return true;
    }
    void EndWindow()
    {
        Ended = true;
        Events.push_back("end");
    }

    // The job events, as the window takes them, with what only a test needs beside.
    void Result(const JobResult& result) override
    {
        Results.push_back(result);
        WindowEvents::Result(result);
    }
    bool ReplaceExistingFile(const std::string& path) override
    {
        Events.push_back("replace:" + path);
        return ReplaceAnswer;
    }

    // Texts of the boxes shown, in order.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : Boxes)
            texts.push_back(box.Text);
        return texts;
    }
};

} // namespace tavlik::test
