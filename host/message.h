// Named messages: how the core tells a front end what went wrong.
//
// The core never composes the text a person reads. At the point where a failure is found
// it reports a `Message`: a name (`MsgId`), up to six details (numbers, texts, file names
// read from a disk) and, where one failure led to another, the message of that earlier
// failure as its `cause`. Each front end renders it:
//   - the Windows program shows the program's own Shift-JIS text of the message in a box
//     (`program_text`, below); a message with a cause shows the cause's box first. Its own
//     words (box texts, captions, dialog titles, the list's and menus' words) are messages
//     of the table too (MSG_WIN_*), shown the same way;
//   - the command-line tool and the web page render it from the table of messages
//     (host/message.cpp, through lib/say.h), in English or Japanese, and put the message's
//     `msg_code` beside the text in JSON;
//   - the tests record the messages, and assert their names, details or program texts.
//
// Reporting, in the core:
//     sink_report(sink, MSG_SECTOR_NOT_FOUND, {c, t, r});
//     report(vol, MSG_FAT_UNREADABLE, {}, &cause);        // volume.h; cause may be nullptr
// A new message: add its name to MsgId (with a comment saying what its details are), a row
// to the table (host/message.cpp: code, English, Japanese), and, if the Windows program
// shows it, its text to program_format (host/message.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

// The messages the core reports. Details, in order, after the colon.
enum MsgId : uint16_t {
  // Opening an image.
  MSG_CANNOT_OPEN,           // the file cannot be opened: system error number (0: none known)
  MSG_CANNOT_OPEN_WHY,       // the same, with the reason as a text
  MSG_CANNOT_OPEN_FOLDER,    // the path given, which is a folder
  MSG_BAD_FORMAT,            // not a D88 image (cause: why, one of the four below, when known)
  MSG_FILE_TOO_SHORT,        // file size (shorter than a D88 header)
  MSG_SIZE_PAST_FILE,        // the disk size in the header, the file's size
  MSG_SIZE_BELOW_HEADER,     // the disk size in the header (smaller than the header)
  MSG_BAD_PROTECT_BYTE,      // the write-protect byte (0x1A) of the header
  MSG_BAD_MEDIA_BYTE,        // the media byte (0x1B) of the header
  // Reading sectors and clusters.
  MSG_SECTOR_NOT_FOUND,      // cluster, track index, sector R
  MSG_FILE_READ_ERROR,       // (the image ends inside a sector's data)
  MSG_CLUSTER_OUT_OF_RANGE,  // cluster
  // Mounting.
  MSG_IPL_UNREADABLE,        // (cause: the read failure, when there was one)
  MSG_FAT_UNREADABLE,        // (cause: the read failure, when there was one)
  MSG_NOT_DISK_BASIC,        // the FAT's reserved clusters are not marked
  MSG_OS_TYPE_ERROR,         // dialect value
  // Following chains.
  MSG_CHAIN_LOOPS,           // cluster whose FAT entry closes the loop
  MSG_CHAIN_TOO_LONG,        // cluster at which the chain outgrows its file
  // Disks of a file.
  MSG_NO_SUCH_DISK,          // disk number asked for, disks in the file
  MSG_DISK_PAST_END,         // disk number, its size in the header
  // Other kinds of file: raw sector images and archives (image/media.h). The first detail
  // is the archive member the message is about (empty where it is about the archive).
  MSG_NOT_RAW_SIZE,          // the file's size; the sizes of 1D, 2D, 2DD and 2HD raw images
  MSG_NOT_ARCHIVE,           // member asked for: the file is not an archive
  MSG_ARCHIVE_NO_MEMBER,     // member asked for: not in the archive
  MSG_ARCHIVE_NO_IMAGE,      // -, members: none of them is a disk image or tape
  MSG_MEMBER_NOT_IMAGE,      // member (cause: the D88 header check's reason, when known)
  MSG_MEMBER_NESTED,         // member: an archive inside the archive
  MSG_MEMBER_UNSAFE_NAME,    // member: its name leaves the folder
  MSG_MEMBER_ENCRYPTED,      // member
  MSG_MEMBER_METHOD,         // member, the number of its compression method
  MSG_MEMBER_TOO_LARGE,      // member, the size the archive gives, the most a member may unpack to
  MSG_MEMBER_TOO_LARGE_UNPACKED,  // member, the most a member may unpack to (gzip: it unpacks to more)
  MSG_MEMBER_LIES,           // member, the size the archive gives: it unpacks to more
  MSG_MEMBER_DAMAGED,        // member: its compressed data is damaged
  MSG_MEMBER_CRC,            // member: the unpacked bytes' CRC differs from the archive's
  MSG_MEMBER_CUT,            // member: its data runs past the end of the archive
  MSG_MEMBER_NO_MEMORY,      // member: memory ran out unpacking it
  MSG_GZIP_TRAILING,         // -, offset, bytes: not gzip data after its end
  MSG_ZIP_NO_DIRECTORY,      // -: no end of central directory
  MSG_ZIP_DIRECTORY_CUT,     // -, its offset, its size: it runs past the file
  MSG_ZIP64,                 // -: a ZIP64 archive
  MSG_ARCHIVE_NO_ZLIB,       // -: this build reads no archives
  // Writing a disk (volume/write.h).
  MSG_DAMAGE_FAT_COPIES,     // damaged disk, not written: the three copies of the FAT differ
  MSG_DAMAGE_FAT_ENTRY,      // ... cluster, its FAT entry
  MSG_DAMAGE_CHAIN_FOREIGN,  // ... file name, cluster: its chain runs into a cluster not the file's
  MSG_DAMAGE_CHAIN_LOOPS,    // ... file name, cluster
  MSG_DAMAGE_CHAIN_SHARED,   // ... file name, cluster
  MSG_DAMAGE_OVERLAP_FILE,   // ... tracks overlap; the new file would run into another's sectors
  MSG_DAMAGE_OVERLAP_HEADERS,  // ... tracks overlap; the change would run into sector headers
  MSG_DAMAGE_UNREACHABLE,    // ... cluster, its FAT entry: marked used but no file reaches it
  MSG_NOT_IN_MEMORY,         // the disk is not held in memory; it cannot be written
  MSG_SECTOR_MISSING_NO_WRITE, // track side, sector R: missing or short, nothing written
  MSG_EMPTY_FILE,            // file name
  MSG_DISK_FULL,             // file name, clusters needed, clusters free
  MSG_DIRECTORY_FULL,        // file name
  // File names (disk_file_name).
  MSG_NAME_EMPTY,            // a name needs 1 to 6 characters before any extension
  MSG_NAME_TOO_LONG,         // longer than 6+3
  MSG_NAME_BAD_CHAR,         // the character (as a number)
  MSG_NAME_BAD_BYTE,         // the byte
  // Cassette tapes (image/tape.h). A tape file is named by its row (#N, from 0); positions
  // are bytes of the tape's stream.
  MSG_TAPE_CHECKSUM,         // row, the record's position, its sum (0 when right)
  MSG_TAPE_CUT,              // row, the file's position, where the tape ends
  MSG_TAPE_NO_END_LINK,      // row, the file's position, the line whose link breaks the chain
  MSG_TAPE_RECORD_PAST_END,  // row, the record's position, its length, where the tape ends
  MSG_TAPE_NO_TERMINATOR,    // row, the file's position, where a record was due
  MSG_TAPE_STRAY,            // bytes, their position: they belong to no file
  MSG_T88_TAG_PAST_END,      // tag, its offset in the T88 file, its length, the file's size
  MSG_T88_BAD_DATA,          // the DATA tag's offset, the data length it names, the tag's length
  // Sector records that are not what the machine's format writes (image/tracks.h; info's
  // report and the page's view of a track, in English).
  MSG_TRACK_CUT_SHORT,       // the track's records run into the end of the disk
  MSG_TRACK_SIZE_CODE,       // N, the bytes it gives
  MSG_TRACK_DATA_LENGTH,     // data bytes held, the bytes N gives
  MSG_TRACK_SINGLE_DENSITY,  // a record in FM
  MSG_TRACK_DENSITY_BYTE,    // the density byte
  MSG_TRACK_DELETED_MARK,    // a deleted data mark
  MSG_TRACK_DELETED_BYTE,    // the deleted-data byte
  MSG_TRACK_STATUS,          // the status byte
  MSG_TRACK_COUNT,           // the record's sector count, the first record's
  MSG_TRACK_OTHER_CH,        // the record's C and H, the track's C and H
  MSG_TRACK_R_TWICE,         // R
  MSG_TRACK_MISSING,         // a sector of the layout that is not there

  // --- The command-line tool's own messages (cli/). A path, name or option comes first
  // where the message is about one.
  // Files and outputs.
  MSG_CLI_ABOUT,             // path or name (cause: what is wrong with it, one of the reasons below)
  MSG_REASON_NOT_REGULAR,    // (reasons) not a regular file; it is not replaced
  MSG_REASON_TOO_LARGE,      // the most the tool reads, in MiB (kHostInputLimitMiB)
  MSG_REASON_EMPTY,          // the input is empty
  MSG_REASON_BUSY,           // another process writes the image
  MSG_REASON_READ_BACK,      // the new image did not read back as written
  MSG_REASON_INTERRUPTED,    // interrupted
  MSG_REASON_NO_MEMORY,      // out of memory
  MSG_REASON_SYSTEM,         // system error number
  MSG_WORD_STDIN,            // "standard input", where a path would stand
  MSG_WORD_STDOUT,           // "standard output"
  MSG_CLI_STDIN_CLOSED,      // "-" given, but the program was started with standard input closed
  MSG_CLI_FILE_ERROR,        // path, system error number
  MSG_CLI_IS_FOLDER,         // path: a folder where a file was meant
  MSG_CLI_NOT_A_FOLDER,      // path: a file where a folder was meant
  MSG_CLI_NO_SUCH_FOLDER,    // path
  MSG_CLI_FILE_EXISTS,       // path (--force replaces it)
  MSG_CLI_STDOUT_FAILED,     // (the C library's text of errno, when known)
  MSG_CLI_READ_ERROR,        // path: the file cannot be read whole
  MSG_CLI_HEADER_CUT_DISK,   // a sector header cut short by the end of the disk
  MSG_CLI_HEADER_CUT_IMAGE,  // ... of the image
  MSG_CLI_NOT_FILE,          // path: not a regular file
  MSG_CLI_SYMLINK,           // path: a symbolic link, not written through
  MSG_CLI_STALE_TEMP,        // image, the temporary file an interrupted write left
  MSG_CLI_NO_SUCH_ENTRY,     // entry as given, image
  MSG_CLI_NO_SUCH_FILE,      // name as given: not on the disk
  MSG_CLI_NO_SUCH_ENTRY_ANY, // entry as given: in none of the images
  MSG_CLI_ENTRY_CASE_AMBIGUOUS,  // entry as given, the files it names ("#0 A.BAS, #1 a.bas")
  MSG_CLI_ENTRY_SEVERAL,     // entry as given, the files it matches, what to do (a MSG_HINT_*'s text)
  MSG_HINT_NAME_ONE,         // name one of them
  MSG_HINT_NAME_ONE_OR_FOLDER,  // name one of them, or give -o FOLDER for all
  MSG_HINT_NAME_ONE_OR_MAKE_FOLDER,  // -o names no folder: name one of them, or make the folder
  MSG_CLI_ENTRY_NOT_IMAGE,   // word, image: a file of the image given where an image was meant
  // The index extract writes beside the files.
  MSG_CLI_NO_INDEX,          // folder, the index's name
  MSG_CLI_INDEX_BAD_LINE,    // path, line number
  MSG_CLI_INDEX_OTHER_DIALECT,  // path, the dialect its index was written for
  MSG_CLI_INDEX_LINE,        // index path, line number (cause: what is wrong with the record)
  MSG_CLI_INDEX_NO_DISK,     // index path: no disk record
  MSG_CLI_INDEX_SYMLINK,     // path: a symbolic link in the index's folder, not followed
  MSG_CLI_INDEX_NOT_FILE,    // path: not a regular file, not read
  MSG_INDEX_CR_ALONE,        // (causes) a line that ends in CR alone
  MSG_INDEX_HOST_NAME,       // the host name: no file of the index's own folder
  MSG_INDEX_HOST_TWICE,      // the host name, the line that lists it first
  MSG_INDEX_TYPE_ATTR,       // TYPE, ATTR, dialect: the type does not agree with the attribute
  MSG_INDEX_NAME,            // the name's bytes as NAME.EXT, why (a MSG_NAME_* message's text)
  MSG_INDEX_DISK_NAME,       // the disk name: longer than 16 bytes or holding a NUL
  MSG_INDEX_LAYOUT,          // layout, dialect: no disk mkdisk makes
  MSG_INDEX_DISK_TWICE,      // the line of the first disk record
  MSG_INDEX_LOAD_HEADER,     // LOAD, the load address of the file's header
  MSG_CLI_MORE_ERRORS,       // how many more errors there are, not listed
  MSG_CLI_PATH_REASON,       // path, what is wrong with it (a reason's text)
  MSG_CLI_VIEW_ONLY,         // path: a view from which the disk's bytes cannot be made again
  // Programs outside an image (list, tokenize).
  MSG_CLI_NOT_N88_PROGRAM,   // path
  MSG_CLI_NOT_MICRO_PROGRAM, // path
  MSG_CLI_LISTED_AS_NBASIC,  // path: a program whose lines link from 0x8021, listed as N-BASIC
  MSG_CLI_NBASIC_ON_N88,     // entry: an N-BASIC program on an N88 disk, listed as N-BASIC
  MSG_CLI_TOKENIZE_FAILED,   // path, the tokenizer's text ("line N: ...")
  MSG_CLI_TEXT_NOT_UTF8,     // path, line, column, the byte
  MSG_CLI_TEXT_NO_SJIS,      // path, line, column, the character, its code point
  MSG_CLI_TEXT_NOT_MACHINE,
  MSG_CLI_TEXT_READ_UTF8,             // path: -v, the text read as UTF-8
  MSG_CLI_TEXT_READ_BYTES_NOT_UTF8,   // path, line, column, byte: -v, read as the machine's bytes
  MSG_CLI_TEXT_READ_BYTES_NO_CHAR,    // path, line, column, character, its code point: the same  // path, line, column, the character, its code point
  // Protected programs (SAVE "NAME",P).
  MSG_CLI_PROTECTED_CUT,     // entry or path, bytes whose lines hold, the file's bytes
  MSG_CLI_LISTED_DECODED,    // entry or path: no plain program, but a protected one; listed decoded
  MSG_CLI_NOT_PROTECTED_PROGRAM,  // path: with --protected, its decoding is no program either
  MSG_CLI_PROTECT_BASIC,     // path: --protect is for BASIC programs
  MSG_CLI_FLAGS_N88,         // the option: file flags are kept by N88-DISK BASIC directories only
  // set: a disk's header and a file's flags.
  MSG_CLI_ON_OFF,            // the option, the value given: on or off
  MSG_CLI_MEDIA_VALUE,       // --media takes a layout's name
  MSG_CLI_SET_NAME_LONG,     // the name given, its characters: at most 16
  MSG_CLI_SET_NAME_CHAR,     // the character, its code point: not one of the machine's
  MSG_CLI_SET_NAME_BYTE,     // the byte: not UTF-8
  MSG_CLI_SET_NAME_CONTROL,  // the byte: a control code
  MSG_CLI_SET_NEEDS_ENTRY,   // --read-only without ENTRY
  MSG_CLI_SET_ENTRY_ALONE,   // ENTRY: given without --read-only
  MSG_CLI_SET_NOTHING,       // no change asked for
  MSG_CLI_SET_DONE,          // path, disk, what, now, before (-v)
  MSG_CLI_SET_UNCHANGED,     // path, disk: already so, not written (-v)
  MSG_CLI_SET_WOULD,         // path, disk, what, would be, is (-n)
  // hash: digests of disks and their groups.
  MSG_CLI_HASH_LACKING,      // disk's place, bytes of its size the file lacks
  MSG_CLI_HASH_MISSING,      // disk's place, track, first record, records, why
  MSG_CLI_HASH_GROUP,        // data digest, disks
  MSG_CLI_HASH_FIRST,        // the group's first disk
  MSG_CLI_HASH_SAME,         // every byte the first disk's
  MSG_CLI_HASH_DIFFERS,      // the header fields that differ
  MSG_CLI_HASH_SUMMARY,      // disks, groups, disks alone
  MSG_CLI_HASH_NEEDS_JSON,   // ls --hash without --json or --jsonl
  // Writing disks.
  MSG_CLI_NAME_CHARSET,      // name: only ASCII and half-width katakana
  MSG_CLI_BAD_NAME,          // name (cause: why, a MSG_NAME_* message)
  MSG_CLI_WRITE_PROTECTED,   // path
  MSG_CLI_ARCHIVE_READ_ONLY, // path, the archive's kind ("ZIP", "gzip"): archives are only read
  MSG_CLI_RAW_READ_ONLY,     // path: a raw sector image is changed only through convert
  MSG_CLI_TAPE_NOT_DISK,     // path: a tape where a disk image was meant
  // convert, split, join.
  MSG_CLI_TO_VALUE,          // --to takes d88 or raw
  MSG_CLI_CONVERT_KIND_UNKNOWN,  // OUT: its extension does not tell the kind
  MSG_CLI_RAW_LAYOUT_MISMATCH,   // OUT, the layout its extension names, the disk's layout
  MSG_CLI_LOSS_DISKS,        // the disks in the file: only one goes into a raw image
  MSG_CLI_LOSS_NAME,         // disk, its name
  // The losses below: disk, sectors, then cylinder, head and sector of the first, a value
  MSG_CLI_LOSS_PROTECT,
  MSG_CLI_LOSS_MISSING,
  MSG_CLI_LOSS_SIZE,         // ... its data size
  MSG_CLI_LOSS_SIZE_CODE,    // ... its size code N
  MSG_CLI_LOSS_DUPLICATE,
  MSG_CLI_LOSS_DELETED,      // ... its mark
  MSG_CLI_LOSS_STATUS,       // ... its status byte
  MSG_CLI_LOSS_OUTSIDE,
  MSG_CLI_CONVERT_REFUSED,   // OUT: not written for the losses above (--force)
  MSG_CLI_VERIFY_FAILED,     // path: the changed disk would not read as it should
  MSG_CLI_INTERRUPTED,       // path: interrupted, the image unchanged
  MSG_CLI_INTERRUPTED_WRITTEN,  // path: interrupted after the new image was in place
  MSG_CLI_IMAGE_BUSY,        // path: another process writes it (--wait)
  MSG_CLI_DISKS_TOO_LARGE,   // path, the most the tool writes in MiB (kHostInputLimitMiB)
  MSG_CLI_TAIL_TOO_LARGE,    // path, the most that may follow its last disk in MiB
  MSG_CLI_NO_MEMORY,         // path
  MSG_CLI_WRITE_FAILED,      // path, system error number: the image unchanged
  MSG_CLI_MKDISK_INTERRUPTED,  // path
  MSG_CLI_HARD_LINKS,        // path, its number of names: written anew, its other names keep the old file
  MSG_CLI_OUTPUT_IS_INPUT,   // output path, the input it is: refused even with --force
  MSG_CLI_TYPE_VALUE,        // --type takes B, A or M
  MSG_CLI_TYPE_UNKNOWN,      // path: the extension does not tell the type
  MSG_CLI_ONLY_MACHINE,      // --load, --exec and --raw are for type M
  MSG_CLI_ONLY_BASIC,        // --tokenize is for type B
  MSG_CLI_BASIC_TEXT,        // path: BASIC text, not a tokenized program
  MSG_CLI_MICRO_NO_ASCII,    // path: a Micro Disk Basic directory has no ASCII type
  MSG_CLI_RAW_NO_LOAD,       // --raw takes the load address from the file
  MSG_CLI_NO_ADDR_HEADER,    // path
  MSG_CLI_ADDR_HEADER_SIZE,  // path, bytes the header names, bytes the file holds
  MSG_CLI_NEEDS_LOAD,        // path
  MSG_CLI_LOAD_VALUE,        // --load takes 0000 to FFFF
  MSG_CLI_PAST_FFFF,         // path, bytes
  MSG_CLI_EXEC_VALUE,        // --exec takes 0000 to FFFF
  MSG_CLI_EXEC_N88,          // an N88-DISK BASIC file keeps no execution address
  MSG_CLI_FILE_EMPTY,        // path
  MSG_CLI_LAYOUT_VALUE,      // --layout takes 1D, 2D, 2DD or 2HD
  MSG_CLI_MICRO_2D,          // --micro: Micro Disk Basic disks are 2D
  MSG_CLI_DISK_NAME_VALUE,   // --name: at most 16 characters
  MSG_CLI_AS_ONE_FILE,       // --as names one file
  MSG_CLI_PUT_TWICE,         // path, disk name
  MSG_CLI_EXISTS_ON_DISK,    // disk name (--force replaces it)
  MSG_CLI_RENAME_TAKEN,      // disk name
  // Tapes in the tool.
  MSG_CLI_TAPE_DAMAGED,      // entry as given: a tape file the reader found damaged (check says how)
  MSG_CLI_TAPE_NO_PROGRAM,   // path: a tape without a BASIC program
  MSG_CLI_TAPE_ONLY_PUT,     // path: a tape; of the writing commands only put works on it
  MSG_CLI_TAPE_TOO_MANY,     // path, files listed, files on the tape
  MSG_CLI_TAPE_BAD_LINKS,    // path or name: its line links chain from no known start; not put on a tape
  MSG_CLI_TAPE_NEW_KIND,     // path: a new tape is .cmt or .t88
  MSG_CLI_TAPE_TOO_LARGE,    // path or name, bytes: more than a tape file holds
  MSG_CLI_TAPE_NAME_TWICE,   // name as given, how many files of the tape hold it, their rows ("#0, #1")
  MSG_CLI_NAME_TWICE,        // name as given, the two rows that hold it
  // Batches that are written whole or not at all.
  MSG_CLI_NOTHING_WRITTEN,   // the failure's text
  MSG_CLI_NOTHING_REMOVED,   // the failure's text
  // What was done (-v).
  MSG_CLI_PUT_DONE,          // file, name on the disk, type letter, bytes
  MSG_CLI_REMOVED,           // name on the disk
  MSG_CLI_RENAMED,           // old name, new name
  MSG_CLI_MADE_DISK,         // path, layout, dialect
  MSG_CLI_MADE_DISK_FROM,    // path, layout, dialect, files (mkdisk --from)
  MSG_CLI_WROTE_BYTES,       // bytes, path (or "standard output")
  MSG_CLI_STANDARD_OUTPUT,   // "standard output", where -v says a command wrote
  MSG_CLI_EXTRACTED,         // path, form (view, utf8, raw, sectors), bytes
  MSG_CLI_SKIPPED_EXISTING,  // path: left as it was (--skip-existing)
  MSG_CLI_SKIPPED_DIFFERS,   // path: left as it was, other bytes than the disk's file (not in the index)
  // What would be done (-n, --dry-run), and that nothing was.
  MSG_CLI_WOULD_PUT,         // file, name on the disk, type letter, bytes
  MSG_CLI_WOULD_REMOVE,      // name on the disk
  MSG_CLI_WOULD_RENAME,      // old name, new name
  MSG_CLI_WOULD_MAKE,        // path, layout, dialect, files
  MSG_CLI_DRY_RUN_DONE,      // path: nothing was written
  // Habits of other tools' options.
  MSG_CLI_ENTRY_DISK_CLASH,  // entry, its disk, --disk's disk
  MSG_CLI_ENTRY_DISK_FROM_1,  // entry: 0:NAME
  MSG_CLI_ENTRY_DISKS_DIFFER,  // entry, its disk, the disk of an earlier entry
  MSG_CLI_INDEX_OTHER_DISK,  // folder: its index is of another disk
  MSG_CLI_INDEX_NOT_KEPT,    // folder: its index is unsound (its faults shown before)
  MSG_CLI_UTF8_NOT_MACHINE,  // path, line, column: a text extract --utf8 wrote that is no machine text now
  // check: its findings (their codes are the kinds of its JSON) and its words.
  MSG_CHECK_FAT_COPY,        // sector of the copy, entries that differ
  MSG_CHECK_FIRST_CLUSTER,   // the disk's last cluster
  MSG_CHECK_LOOP,            // the chain comes back to this cluster
  MSG_CHECK_SHARED,          // the other file's name
  MSG_CHECK_END_CODE,        // the end code, the largest one expected
  MSG_CHECK_PAST_END,        // the next cluster, the disk's last
  MSG_CHECK_UNREACHABLE,     // the FAT entry
  MSG_CHECK_DUPLICATE,       // the row of the first file of the name, the row of this one
  MSG_CHECK_CLUSTER,         // "cluster N", before a finding
  MSG_CHECK_DISK,            // "disk N", after the image's path
  MSG_CHECK_CLEAN,           // a disk without findings
  MSG_CLI_CHECK_SUMMARY,     // images, disks, clean, with findings, unreadable
  // Usage.
  MSG_CLI_UNKNOWN_COMMAND,   // the word
  MSG_CLI_UNKNOWN_TOOL_OPTION,  // the option, given before any command
  MSG_CLI_UNKNOWN_OPTION,    // the option
  MSG_CLI_EXTRA_ARGUMENT,    // the word
  MSG_CLI_MISSING_ARGUMENT,  // its name (IMAGE, ENTRY, ...)
  MSG_CLI_NEEDS_VALUE,       // the option
  MSG_CLI_LANG_VALUE,        // --lang is en or ja
  MSG_CLI_CHARSET_VALUE,     // --charset is pc88 or sjis
  MSG_CLI_TEXT_CHARSET_VALUE,  // --charset of a text is pc88, sjis or raw
  MSG_CLI_WAIT_VALUE,        // --wait takes seconds
  MSG_CLI_OUT_OF_MEMORY,     // the tool ran out of memory
  MSG_CLI_FAILURE,           // a failure the tool has no message of its own for: its text
  MSG_CLI_DISK_VALUE,        // --disk takes a number
  MSG_CLI_DISK_FROM_1,       // --disk counts from 1
  MSG_CLI_EXCLUDE,           // two options that cannot be given together
  MSG_CLI_USAGE,             // the argument parser's text
  // Help.
  MSG_HELP_TOOL,             // what the tool does
  MSG_HELP_COMMANDS,         // the heading "Commands"
  MSG_HELP_OPTIONS,          // the heading "Options"
  MSG_HELP_ENTRY,            // what ENTRY is
  MSG_HELP_EXIT,             // the exit statuses
  MSG_HELP_MORE,             // where to read more
  MSG_HELP_SEE,              // command: where to read about it, after a usage error
  MSG_HELP_LS,               // the summary of each command
  MSG_HELP_VIEW,
  MSG_HELP_VIEW_BYTES,       // view: the machine's bytes to a pipe, --utf8 for text
  MSG_HELP_EXPORT,
  MSG_HELP_EXTRACT,
  MSG_HELP_CHECK,
  MSG_HELP_INFO,
  MSG_HELP_LIST,
  MSG_HELP_LIST_BYTES,       // list: the machine's bytes to a pipe, --utf8 for text
  MSG_HELP_TOKENIZE,
  MSG_HELP_MKDISK,
  MSG_HELP_PUT,
  MSG_HELP_PUT_TYPES,        // how put tells the type and the name
  MSG_HELP_RM,
  MSG_HELP_RENAME,
  MSG_HELP_CONVERT,
  MSG_HELP_SPLIT,
  MSG_HELP_JOIN,
  MSG_HELP_SET,
  MSG_HELP_HASH,
  MSG_HELP_HELP,

  // --- The Windows program's own texts (shell/): its boxes, their captions, the titles and
  // filters of its file dialogs, the words of its list, selector and menus. The program
  // shows each as program_text gives it (Shift-JIS, made wide with code page 932); the
  // Japanese text is that same text. A filter's parts are separated by '|'.
  MSG_WIN_CAPTION,           // the caption of the program's boxes
  MSG_WIN_NO_TEXT_EDITOR,    // View as text without a text editor set
  MSG_WIN_NO_BINARY_EDITOR,  // View as binary without a binary editor set
  MSG_WIN_NO_MEMORY,         // no memory for the file's bytes
  MSG_WIN_OVERWRITE,         // Export to a file that exists: replace it?
  MSG_WIN_OVERWRITE_CAPTION, // that question's caption
  MSG_WIN_SCRATCH_TOO_LONG,  // the scratch folder's path leaves no room for the file's name
  MSG_WIN_REGISTRY,          // the settings' registry key can be neither opened nor made
  MSG_WIN_SYSTEM_ERROR,      // system error number, the same again: the first line of its box
  MSG_WIN_NO_SYSTEM_TEXT,    // the system has no text for the error
  MSG_WIN_OPEN_TITLE,        // the Open dialog: its title, the name it proposes, its filter
  MSG_WIN_OPEN_NAME,
  MSG_WIN_OPEN_FILTER,
  MSG_WIN_EXPORT_TITLE,      // the Export dialog: its title and filter
  MSG_WIN_EXPORT_FILTER,
  MSG_WIN_TEXT_EDITOR_TITLE, // the Options dialog's choice of an editor: titles, name, filter
  MSG_WIN_BINARY_EDITOR_TITLE,
  MSG_WIN_EDITOR_NAME,
  MSG_WIN_EDITOR_FILTER,
  MSG_WIN_COLUMN_NAME,       // the file list's column headings
  MSG_WIN_COLUMN_ATTR,
  MSG_WIN_COLUMN_SIZE,
  MSG_WIN_COLUMN_ADDR,
  MSG_WIN_LIST_FONT,         // the face of the file list's font
  MSG_WIN_DISK_ITEM,         // the disk selector's item: number, layout, name, [archive member]
  MSG_WIN_NO_NAME,           // a disk without a name, in that item
  MSG_WIN_TAPE_CMT,          // the TYPE field of an open cassette tape
  MSG_WIN_TAPE_T88,
  MSG_WIN_MENU_VIEW_BINARY,  // the file list's popup menu
  MSG_WIN_MENU_VIEW_TEXT,
  MSG_WIN_MENU_RENAME,
  MSG_WIN_MENU_DELETE,
  MSG_WIN_MENU_EXPORT,
  MSG_WIN_MENU_CLOSE,

  MSG_COUNT
};

// One detail of a message. A number, a text (UTF-8, or ASCII), or a file name as the
// disk's directory holds it (8-bit bytes in the machine's character set), which each
// front end shows in its own way.
enum MsgArgKind : uint8_t { MSG_ARG_NUM, MSG_ARG_TEXT, MSG_ARG_DISK_NAME };
struct MsgArg {
  MsgArgKind kind = MSG_ARG_NUM;
  uint64_t num = 0;
  const char* text = nullptr;

  MsgArg() = default;
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
  constexpr MsgArg(T n) : kind(MSG_ARG_NUM), num(static_cast<uint64_t>(n)) {}
  constexpr MsgArg(const char* t) : kind(MSG_ARG_TEXT), text(t) {}
  MsgArg(const std::string& t) : kind(MSG_ARG_TEXT), text(t.c_str()) {}
};
// A file name read from a disk (NUL-terminated bytes, as the directory has them).
inline MsgArg disk_name_arg(const char* bytes) {
  MsgArg a;
  a.kind = MSG_ARG_DISK_NAME;
  a.text = bytes;
  return a;
}

constexpr unsigned kMsgMaxArgs = 6;
// A reported message. Its texts and its cause live only during the report call: a sink
// that keeps a message copies what it needs.
struct Message {
  uint16_t id = MSG_BAD_FORMAT;  // a MsgId
  uint8_t argc = 0;
  MsgArg arg[kMsgMaxArgs];
  const Message* cause = nullptr;  // the failure that led to this one, or nullptr
};
Message make_message(uint16_t id, std::initializer_list<MsgArg> args = {}, const Message* cause = nullptr);

// Where the core's messages go: the front end supplies it (an OK box captioned "Toruvo",
// a line on stderr, a recorder in tests).
struct MessageSink {
  void (*report)(void* ctx, const Message& m);
  void* ctx;
};

// Reports a message through a sink (nothing when it has no function).
inline void sink_report(const MessageSink& sink, const Message& m) {
  if (sink.report) sink.report(sink.ctx, m);
}
inline void sink_report(const MessageSink& sink, uint16_t id, std::initializer_list<MsgArg> args = {},
                        const Message* cause = nullptr) {
  if (sink.report) sink.report(sink.ctx, make_message(id, args, cause));
}

// Keeps the first message reported through its sink (numbers only are kept; texts are
// dropped), so that a caller can report its own message with it as the cause.
struct HeldMessage {
  Message m;
  bool held = false;
  MessageSink sink() { return MessageSink{hold, this}; }
  const Message* cause() const { return held ? &m : nullptr; }
  static void hold(void* ctx, const Message& m);
};

// The Windows program's Shift-JIS texts of the two Open failures.
// "ファイルが開けません": the file cannot be opened.
inline constexpr char kMsgCannotOpen[] =
    "\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1";
// "フォーマットが不正です": the header check failed.
inline constexpr char kMsgBadFormat[] =
    "\x83t\x83H\x81[\x83}\x83" "b\x83g\x82\xaa\x95s\x90\xb3\x82\xc5\x82\xb7";

// The languages of the table.
enum MsgLang : uint8_t { MSG_EN, MSG_JA };

// The message's stable code: a short English identifier ("fat_unreadable"), for JSON and
// scripts. Never changes once given.
const char* msg_code(uint16_t id);
// The text of m in lang (UTF-8), without its cause: the table's text with the details put
// in. In the table, {1}..{6} stand for the details: a number in decimal, a text as it is,
// a disk's file name through the machine's character set; {1:,} a number with thousands
// separators (348,848); {1:02X} and {1:04X} a number in hexadecimal; {1:c} the character
// of that code; {1:s} "s" unless the number is 1 ("disk{2:s}"), {1:ies} "y" or "ies"
// ("entr{2:ies}"); {1:sys} the system's text
// of an error number. {[ ... ]} is left out when a detail it names is not given. A
// Japanese text that the table leaves out is the Windows program's own (program_text),
// turned into UTF-8, followed by ": " and the details the English text gives where the
// program's text has them not ("OS_TYPEエラー: Disk-BASICの種類3は不明です").
std::string msg_text(const Message& m, MsgLang lang);
// The system's text for error number e in lang (UTF-8): in Japanese the system's Japanese
// text where there is one, else the system's own text.
void system_error_text(int e, MsgLang lang, char* buf, size_t cap);

// The text the Windows program shows for m (Shift-JIS, NUL-terminated, cut to cap), without
// its cause: the program's own texts ("FATが読み込めません", "read_cl(): Sector not found
// CL=%u TR=%u R=%u", ...), and for a message it never shows the English text. Returns the
// length written.
size_t program_text(const Message& m, char* out, size_t cap);
// Whether the Windows program has a text of its own for the message.
bool program_shows(uint16_t id);
// The boxes the Windows program shows for m, in order: its cause first when the program
// shows the cause (a "read_cl(): Sector not found ..." box, then "FATが読み込めません"),
// then m. Calls each(ctx, text) with each Shift-JIS text.
void program_texts(const Message& m, void (*each)(void* ctx, const char* sjis), void* ctx);
