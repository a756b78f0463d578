#pragma once
// A WindowServices that records what the jobs and loaders show, for tests.
// Message boxes answer with a scripted reply; file dialogs return scripted paths.

#include "host/WindowServices.h"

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

class RecordingWindow : public WindowServices {
public:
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

    // Answers of MessageBox for MB_YESNO boxes, in order (IDYES when empty).
    std::deque<int> YesNoAnswers;
    // Paths the file dialogs return, in order; an empty string cancels. When the queue
    // is empty the dialog is cancelled.
    std::deque<std::string> DialogPaths;
    std::vector<FileDialogRequest> Dialogs;

    int MessageBox(const std::string& text, unsigned flags) override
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

    bool FileDialog(const FileDialogRequest& request, std::string& chosenPath) override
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

    // What ReplaceExistingFile answers; each question is an event "replace:<path>".
    bool ReplaceAnswer = true;
    bool ReplaceExistingFile(const std::string& path) override
    {
        Events.push_back("replace:" + path);
        return ReplaceAnswer;
    }

    void SetItemText(int id, const std::string& text) override
    {
        Texts[id] = text;
        if (id == 1004)
            PanelText = text;
        Events.push_back("text:" + std::to_string(id) + ":" + text);
    }
    void EnableItem(int id, bool enable) override
    {
        Enabled[id] = enable;
        Events.push_back("enable:" + std::to_string(id) + ":" + (enable ? "1" : "0"));
    }
    void CheckItem(int id, bool checked) override
    {
        Checked[id] = checked;
        Events.push_back("check:" + std::to_string(id) + ":" + (checked ? "1" : "0"));
    }
    bool IsItemChecked(int id) override { return Checked[id]; }

    void AppendLog(const std::string& text) override
    {
        LogText += text;
        PanelText = LogText;
        Events.push_back("log:" + text);
    }
    void ClearLog() override
    {
        LogText.clear();
        PanelText.clear();
        Events.push_back("clearlog");
    }
    void SetProgress(int position) override
    {
        Progress = position;
        Events.push_back("progress:" + std::to_string(position));
    }
    void PumpEvents() override
    {
        ++Pumps;
        Events.push_back("pump");
    }
    void EndWindow() override
    {
        Ended = true;
        Events.push_back("end");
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
