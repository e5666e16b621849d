#pragma once

#include "bridge/save_outcome.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

/// What a write of the game was for, as the player knows it.
enum class SaveKind
{
    Progress,
    NewPlayer,
    DeletedPlayer,
    HighScores,
    Settings
};

/// The one notice that tells the player of saves that failed. It shows the latest problem not
/// yet put right: a kind's problem goes when a later write of that kind succeeds, and all of
/// them when the player dismisses the notice; a problem dismissed stays quiet while the same
/// kind keeps failing for the same cause, so that a full disk does not bring the notice back
/// with every save. A refused request (a name the storage does not take) is bad input, not a
/// failed save: it changes nothing.
class SaveNotice
{
public:
    /// Hears what became of one write; true when the text to show changed.
    bool heard(SaveKind kind, const SaveOutcome& outcome);
    /// The player closed the notice; true when the text to show changed.
    bool dismissed();
    /// The text to show now; empty for no notice.
    std::string text() const;

    /// The line that tells the player of a failed write: what was not saved, why and where, e.g.
    /// "Your progress could not be saved: the disk is full (Orvanta Games/Quillmoor on /home)."
    static std::string textFor(SaveKind kind, const SaveOutcome& failure);

private:
    struct Problem
    {
        SaveOutcome failure;
        /// When it came, to tell the latest.
        std::uint64_t order = 0;
        /// The player dismissed it.
        bool quiet = false;
    };

    std::optional<SaveKind> shown() const;

    std::array<std::optional<Problem>, 5> m_problems;
    std::uint64_t m_heard = 0;
};
