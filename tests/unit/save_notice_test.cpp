#include "session/save_notice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string Home = "/home/p/.local/share/Orvanta Games/Quillmoor";

SaveOutcome full()
{
    return SaveOutcome::failedBy(SaveCause::DiskFull, Home, "/home");
}

SaveOutcome readOnly()
{
    return SaveOutcome::failedBy(SaveCause::ReadOnly, Home, "/home");
}

const std::string ProgressFull =
    "Your progress could not be saved: the disk is full (Orvanta Games/Quillmoor on /home).";
const std::string ProgressReadOnly = "Your progress could not be saved: the disk or the file is "
                                     "read-only (Orvanta Games/Quillmoor on /home).";
const std::string ScoresFull =
    "The high scores could not be saved: the disk is full (Orvanta Games/Quillmoor on /home).";
const std::string SettingsFull =
    "Your settings could not be saved: the disk is full (Orvanta Games/Quillmoor on /home).";
const std::string DeletedFull =
    "The player could not be deleted: the disk is full (Orvanta Games/Quillmoor on /home).";

/// One thing that happens: a write of a kind and its outcome, or the player's dismissal; and
/// the text shown after it ("" for no notice).
struct Step
{
    bool dismiss;
    SaveKind kind;
    SaveOutcome outcome;
    std::string shows;
};

Step write(SaveKind kind, SaveOutcome outcome, std::string shows)
{
    return {false, kind, std::move(outcome), std::move(shows)};
}

Step dismiss(std::string shows)
{
    return {true, SaveKind::Progress, {}, std::move(shows)};
}

struct Case
{
    const char* label;
    std::vector<Step> steps;
};

using K = SaveKind;

TEST(SaveNotice, ShowsTheLatestProblemNotPutRightOneAtATime)
{
    const Case cases[] = {
        {"a later save of the same kind takes it away",
         {write(K::Progress, full(), ProgressFull), write(K::Progress, {}, "")}},
        {"a refused name is no failed save",
         {write(K::Progress, SaveOutcome::refused(), ""), write(K::Progress, full(), ProgressFull),
          write(K::Progress, SaveOutcome::refused(), ProgressFull)}},
        {"the latest problem shows, in place of the one before",
         {write(K::Progress, full(), ProgressFull), write(K::HighScores, full(), ScoresFull),
          write(K::HighScores, {}, ProgressFull), write(K::Progress, {}, "")}},
        {"a save of another kind that succeeds leaves it",
         {write(K::Settings, full(), SettingsFull), write(K::Progress, {}, SettingsFull),
          write(K::NewPlayer, {}, SettingsFull), write(K::Settings, {}, "")}},
        {"a new cause for the same kind replaces the words",
         {write(K::Progress, full(), ProgressFull),
          write(K::Progress, readOnly(), ProgressReadOnly)}},
        {"dismissed, it stays away while the same trouble goes on",
         {write(K::Progress, full(), ProgressFull), dismiss(""), write(K::Progress, full(), ""),
          write(K::Progress, readOnly(), ProgressReadOnly)}},
        {"dismissed, then put right, the next failure shows again",
         {write(K::Progress, full(), ProgressFull), dismiss(""), write(K::Progress, {}, ""),
          write(K::Progress, full(), ProgressFull)}},
        {"a dismissal puts every problem to rest, a new kind's shows",
         {write(K::Progress, full(), ProgressFull), write(K::HighScores, full(), ScoresFull),
          dismiss(""), write(K::HighScores, {}, ""), write(K::DeletedPlayer, full(), DeletedFull),
          write(K::DeletedPlayer, {}, "")}},
        {"nothing to dismiss changes nothing", {dismiss(""), write(K::Settings, {}, "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SaveNotice notice;
        std::string before;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& step = c.steps[i];
            const bool changed =
                step.dismiss ? notice.dismissed() : notice.heard(step.kind, step.outcome);
            EXPECT_EQ(notice.text(), step.shows);
            // The window is told only of a change: the same notice is never shown twice over.
            EXPECT_EQ(changed, step.shows != before);
            before = notice.text();
        }
    }
}

TEST(SaveNotice, SaysWhatWasNotSavedWhyAndWhere)
{
    struct Words
    {
        SaveKind kind;
        SaveCause cause;
        const char* folder;
        const char* volume;
        const char* text;
    };
    const Words cases[] = {
        {K::Progress, SaveCause::DiskFull, "/home/p/.local/share/Orvanta Games/Quillmoor", "/home",
         "Your progress could not be saved: the disk is full (Orvanta Games/Quillmoor on /home)."},
        {K::NewPlayer, SaveCause::ReadOnly, "/media/stick/Orvanta Games/Quillmoor/", "/media/stick",
         "The new player could not be saved: the disk or the file is read-only (Orvanta "
         "Games/Quillmoor on /media/stick)."},
        {K::DeletedPlayer, SaveCause::NoPermission,
         "C:\\Users\\p\\AppData\\Roaming\\Orvanta Games\\Quillmoor", "C:\\",
         "The player could not be deleted: there is no permission to write there (Orvanta "
         "Games/Quillmoor on C:\\)."},
        {K::HighScores, SaveCause::DeviceError, "/data/Quillmoor", "/data",
         "The high scores could not be saved: the disk reported an error (data/Quillmoor on "
         "/data)."},
        {K::Settings, SaveCause::FolderMissing, "/gone/Orvanta Games/Quillmoor", "",
         "Your settings could not be saved: the saves folder is missing (Orvanta "
         "Games/Quillmoor)."},
        {K::Progress, SaveCause::Other, "", "",
         "Your progress could not be saved: the system refused to write."},
    };
    for (const Words& c : cases) {
        EXPECT_EQ(SaveNotice::textFor(c.kind, SaveOutcome::failedBy(c.cause, c.folder, c.volume)),
                  c.text);
    }
}

} // namespace
