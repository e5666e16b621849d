#pragma once

#include <string>
#include <utility>

/// Why the system did not store what was written, as a value for whoever tells the player;
/// the log gets the system's own words beside it.
enum class SaveCause
{
    /// No fault of the disk or the system: the write was done, or the request itself refused.
    None,
    /// No room left on the disk, or the user's quota is used up.
    DiskFull,
    /// The disk or the folder can only be read, or the file was made read-only.
    ReadOnly,
    /// The system does not let this user write there.
    NoPermission,
    /// The disk failed to read or write.
    DeviceError,
    /// The data folder is gone, or something else stands in a file's place.
    FolderMissing,
    Other
};

/// What became of one write of the storage (a save, a new or deleted profile, a document).
struct SaveOutcome
{
    enum class Result
    {
        Written,
        /// The request was bad input (a name the storage refuses, a link leading out of the
        /// folder, nothing there to delete): nothing was tried on the disk.
        Refused,
        /// The disk or the system would not take it; the stored file is as it was.
        Failed
    };

    Result result = Result::Written;
    /// For a failure: why.
    SaveCause cause = SaveCause::None;
    /// For a failure: the folder written to and the mount point or drive that holds it (empty
    /// when that could not be told), as UTF-8 paths.
    std::string folder;
    std::string volume;

    bool written() const { return result == Result::Written; }
    bool failed() const { return result == Result::Failed; }
    explicit operator bool() const { return written(); }

    static SaveOutcome wrote() { return {}; }
    static SaveOutcome refused() { return {Result::Refused, SaveCause::None, {}, {}}; }
    static SaveOutcome failedBy(SaveCause cause, std::string folder = {}, std::string volume = {})
    {
        return {Result::Failed, cause == SaveCause::None ? SaveCause::Other : cause,
                std::move(folder), std::move(volume)};
    }
};
