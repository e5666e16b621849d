#include "session/save_notice.h"

#include <string_view>

namespace {

std::size_t indexOf(SaveKind kind)
{
    return static_cast<std::size_t>(kind);
}

std::string_view whatWasNotSaved(SaveKind kind)
{
    switch (kind) {
    case SaveKind::Progress:
        return "Your progress could not be saved";
    case SaveKind::NewPlayer:
        return "The new player could not be saved";
    case SaveKind::DeletedPlayer:
        return "The player could not be deleted";
    case SaveKind::HighScores:
        return "The high scores could not be saved";
    case SaveKind::Settings:
        return "Your settings could not be saved";
    }
    return "A save failed";
}

std::string_view why(SaveCause cause)
{
    switch (cause) {
    case SaveCause::DiskFull:
        return "the disk is full";
    case SaveCause::ReadOnly:
        return "the disk or the file is read-only";
    case SaveCause::NoPermission:
        return "there is no permission to write there";
    case SaveCause::DeviceError:
        return "the disk reported an error";
    case SaveCause::FolderMissing:
        return "the saves folder is missing";
    case SaveCause::None:
    case SaveCause::Other:
        break;
    }
    return "the system refused to write";
}

/// The folder's last two parts, "Orvanta Games/Quillmoor": enough to recognise, short enough
/// for one line. Either separator parts a path, so that a Windows path reads the same.
std::string lastTwoParts(std::string_view path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.remove_suffix(1);
    const std::size_t last = path.find_last_of("/\\");
    if (last == std::string_view::npos || last == 0)
        return std::string(path);
    const std::size_t before = path.find_last_of("/\\", last - 1);
    const std::string_view tail = before == std::string_view::npos ? path : path.substr(before + 1);
    std::string parts(tail);
    for (char& c : parts) {
        if (c == '\\')
            c = '/';
    }
    return parts;
}

} // namespace

std::string SaveNotice::textFor(SaveKind kind, const SaveOutcome& failure)
{
    std::string text(whatWasNotSaved(kind));
    text += ": ";
    text += why(failure.cause);
    std::string where = lastTwoParts(failure.folder);
    if (!failure.volume.empty())
        where += (where.empty() ? "" : " on ") + failure.volume;
    if (!where.empty())
        text += " (" + where + ")";
    text += '.';
    return text;
}

bool SaveNotice::heard(SaveKind kind, const SaveOutcome& outcome)
{
    const std::string before = text();
    std::optional<Problem>& problem = m_problems[indexOf(kind)];
    switch (outcome.result) {
    case SaveOutcome::Result::Refused:
        return false;
    case SaveOutcome::Result::Written:
        problem.reset();
        break;
    case SaveOutcome::Result::Failed: {
        // The player who closed it knows already, as long as it is the same trouble.
        const bool known = problem && problem->quiet && problem->failure.cause == outcome.cause;
        problem = Problem{outcome, ++m_heard, known};
        break;
    }
    }
    return text() != before;
}

bool SaveNotice::dismissed()
{
    const std::string before = text();
    for (std::optional<Problem>& problem : m_problems) {
        if (problem)
            problem->quiet = true;
    }
    return text() != before;
}

std::optional<SaveKind> SaveNotice::shown() const
{
    std::optional<SaveKind> latest;
    std::uint64_t latestOrder = 0;
    for (std::size_t i = 0; i < m_problems.size(); ++i) {
        const std::optional<Problem>& problem = m_problems[i];
        if (problem && !problem->quiet && problem->order > latestOrder) {
            latest = static_cast<SaveKind>(i);
            latestOrder = problem->order;
        }
    }
    return latest;
}

std::string SaveNotice::text() const
{
    const std::optional<SaveKind> kind = shown();
    return kind ? textFor(*kind, m_problems[indexOf(*kind)]->failure) : std::string();
}
