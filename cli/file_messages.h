// The tool's texts about reading inputs and writing files and images (UTF-8), in one place.
#pragma once

namespace file_msg {

// Complete in itself; kBusyHint is the optional second half.
inline constexpr char kBusy[] = "the image is being written by another process";
// Begins with a space so that it can be joined straight onto another text such as kBusy.
inline constexpr char kBusyHint[] = " (try again, or give --wait SECONDS)";
// The two interrupted texts differ in whether the new image was already in place, so swapping them
// would tell the user the opposite of what the disk holds.
inline constexpr char kInterruptedUnchanged[] = "interrupted; the image is unchanged";
inline constexpr char kInterruptedWritten[] = "interrupted after the new image was in place; the change is written";
// A tail rather than a message: the leading semicolon joins it to a text that gives the cause.
inline constexpr char kUnchanged[] = "; the image is unchanged";
inline constexpr char kReadBack[] =
    "the new image did not read back as it was written (a fault of the storage?); the image is unchanged";
inline constexpr char kNotFile[] = "not a regular file (a folder, device, FIFO or socket); it is not replaced";
inline constexpr char kTooLarge[] = "larger than 256 MiB; it is not read";
inline constexpr char kEmpty[] = "the input is empty";
inline constexpr char kIsFolder[] = "is a folder, not a file";
inline constexpr char kDisksTooLarge[] = "its disks take more than 256 MiB; the image is not written";
inline constexpr char kTailTooLarge[] =
    "more than 256 MiB follow its last disk; the image is not written";
inline constexpr char kNoMemory[] = "out of memory";
inline constexpr char kStdout[] = "standard output";
inline constexpr char kStdin[] = "standard input";
// The closing colon and space are for a value appended after it.
inline constexpr char kStaleTemp[] =
    "a temporary file of an interrupted write lies beside the image (the next write removes it): ";

}  // namespace file_msg
