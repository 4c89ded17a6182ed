// The table of named messages: each message's code, English and Japanese text, and the
// Windows program's own texts (host/message.h says how they are written and used).
#include "host/message.h"

#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/text.h"

namespace {

// One message in both languages. A row is found by position, not by search: row_of() uses the
// message number as the index into kRows. msg_text() then picks a text by language, and msg_code()
// returns the code whatever the language. The pointers refer to string literals, so they stay
// valid for the whole run and nobody frees them.
struct MsgRow {
  // Repeats the row's own position in the table. No lookup reads it; it is there so that
  // rows_in_order() can prove at compile time that the position and the number agree.
  uint16_t id;
  // Not unique. Messages that differ only in wording or detail share one code, as the three
  // MSG_CANNOT_OPEN rows all have "cannot_open", so a code cannot be turned back into a single
  // row.
  const char* code;  // stable: scripts read it
  // Must not be null, since msg_text() measures it with strlen without a test. fill() expands its
  // marks: {1} is the first detail, {1:02X} the same detail in a given form, and {[ ... ]} a part
  // that is dropped when a detail named inside it was not given.
  const char* en;
  // UTF-8 with the same marks as the English text, though the details may come in another order:
  // each mark names its detail by number, so "R={2} of track side {1}" can become a sentence that
  // starts with {1}. A row with nullptr here needs a case in program_format(), because msg_text()
  // takes the Japanese text from there; without one the reader gets the English text.
  const char* ja;    // nullptr: the Windows program's text
  // With ja nullptr: the details that the English text gives and the program's text has
  // not, in Japanese; they follow the program's text after ": " (nullptr: none).
  const char* ja_detail = nullptr;
};

// One row per MsgId, in the order of the enum (checked below).
constexpr MsgRow kRows[] = {
    // Opening an image.
    {MSG_CANNOT_OPEN, "cannot_open", "cannot open the file{[ ({1:sys})]}", "ファイルが開けません{[ ({1:sys})]}"},
    {MSG_CANNOT_OPEN_WHY, "cannot_open", "cannot open the file ({1})", "ファイルが開けません ({1})"},
    {MSG_CANNOT_OPEN_FOLDER, "cannot_open", "cannot open the file: {1} is a folder, not an image",
     "ファイルが開けません ({1}はフォルダで、イメージではありません)"},
    {MSG_BAD_FORMAT, "bad_format", "not a D88 image", nullptr},
    {MSG_FILE_TOO_SHORT, "file_too_short", "the file holds {1:,} bytes, fewer than the 688 of a D88 header",
     "ファイルが{1:,}バイトしかなく、D88のヘッダ(688バイト)に足りません"},
    {MSG_SIZE_PAST_FILE, "size_past_file", "the size in the header ({1:,}) differs from the file ({2:,})",
     "ヘッダのサイズ({1:,})がファイルの大きさ({2:,})と違います"},
    {MSG_SIZE_BELOW_HEADER, "size_below_header", "the size in the header ({1:,}) is smaller than the header itself",
     "ヘッダのサイズ({1:,})がヘッダ自身より小さいです"},
    {MSG_BAD_PROTECT_BYTE, "bad_protect_byte",
     "the write-protect byte of the header (at 0x1A) is 0x{1:02X}, not 0x00 or 0x10",
     "ヘッダのライトプロテクト(0x1A)が0x{1:02X}です(0x00か0x10のはず)"},
    {MSG_BAD_MEDIA_BYTE, "bad_media_byte",
     "the media byte of the header (at 0x1B) is 0x{1:02X}, not 0x00, 0x10 or 0x20",
     "ヘッダのメディア種別(0x1B)が0x{1:02X}です(0x00、0x10、0x20のいずれかのはず)"},
    // Reading sectors and clusters.
    {MSG_SECTOR_NOT_FOUND, "sector_not_found", "sector {3} of track {2} missing (cluster {1})", nullptr},
    {MSG_FILE_READ_ERROR, "file_read_error", "the image ends inside sector {3} of track {2} (cluster {1})", nullptr,
     "トラック{2}のセクタ{3}の途中でイメージが終わっています(クラスタ{1})"},
    {MSG_CLUSTER_OUT_OF_RANGE, "cluster_out_of_range", "cluster {1} lies past the disk's last", nullptr},
    // Mounting.
    {MSG_IPL_UNREADABLE, "ipl_unreadable", "IPL unreadable", nullptr},
    {MSG_FAT_UNREADABLE, "fat_unreadable", "FAT unreadable", nullptr},
    {MSG_NOT_DISK_BASIC, "not_disk_basic", "not a Disk-BASIC disk: its FAT does not mark the reserved clusters",
     nullptr, "FATが予約済みのクラスタを示していません"},
    {MSG_OS_TYPE_ERROR, "os_type_error", "unknown Disk-BASIC dialect {1}", nullptr, "Disk-BASICの種類{1}は不明です"},
    // Following chains.
    {MSG_CHAIN_LOOPS, "chain_loops", "the file's cluster chain loops at cluster {1}", nullptr},
    {MSG_CHAIN_TOO_LONG, "chain_too_long", "the file's cluster chain is longer than the file at cluster {1}",
     nullptr},
    // Disks of a file.
    {MSG_NO_SUCH_DISK, "no_such_disk", "no disk {1} in the image (it holds {2} disk{2:s})",
     "ディスク{1}はありません(このイメージのディスクは{2}枚です)"},
    {MSG_DISK_PAST_END, "disk_past_end", "disk {1}: its size ({2} bytes) runs past the end of the file",
     "ディスク{1}: サイズ({2}バイト)がファイルの終わりを越えています"},
    // Other kinds of file.
    {MSG_NOT_RAW_SIZE, "not_raw_size",
     "not a raw sector image: the file holds {1:,} bytes, and a raw image {2:,} (1D), {3:,} (2D), {4:,} (2DD) "
     "or {5:,} (2HD)",
     "ベタイメージではありません: ファイルは{1:,}バイトで、ベタイメージは{2:,}(1D)、{3:,}(2D)、{4:,}(2DD)、{5:,}(2HD)バイトです"},
    {MSG_NOT_ARCHIVE, "not_archive", "not an archive, so it holds no member {1}",
     "アーカイブではないので、{1}というメンバーはありません"},
    {MSG_ARCHIVE_NO_MEMBER, "no_such_member", "no member {1} in the archive", "アーカイブにメンバー{1}はありません"},
    {MSG_ARCHIVE_NO_IMAGE, "archive_no_image", "none of the archive's {2} member{2:s} is a disk image or tape",
     "アーカイブの{2}個のメンバーにディスクイメージもテープもありません"},
    {MSG_MEMBER_NOT_IMAGE, "member_not_image", "{1}: not a D88, raw or tape image",
     "{1}: D88、ベタ、テープのいずれのイメージでもありません"},
    {MSG_MEMBER_NESTED, "member_nested", "{1}: an archive inside the archive; unpack it first",
     "{1}: アーカイブの中のアーカイブです。先に展開してください"},
    {MSG_MEMBER_UNSAFE_NAME, "member_unsafe_name", "{1}: the member's name leaves the archive's folder; not read",
     "{1}: メンバー名がアーカイブのフォルダの外を指すので読みません"},
    {MSG_MEMBER_ENCRYPTED, "member_encrypted", "{1}: the member is encrypted; not read",
     "{1}: 暗号化されたメンバーなので読みません"},
    {MSG_MEMBER_METHOD, "member_method", "{1}: compressed with method {2}, which is not read (only stored and deflated)",
     "{1}: 圧縮方式{2}は読めません(無圧縮とdeflateのみ)"},
    {MSG_MEMBER_TOO_LARGE, "member_too_large", "{1}: unpacks to {2:,} bytes, more than the {3:,} a member may; not unpacked",
     "{1}: 展開すると{2:,}バイトで、上限の{3:,}バイトを超えるので展開しません"},
    {MSG_MEMBER_TOO_LARGE_UNPACKED, "member_too_large", "{1}: unpacks to more than the {2:,} bytes a member may; not unpacked",
     "{1}: 展開すると上限の{2:,}バイトを超えるので展開しません"},
    {MSG_MEMBER_LIES, "member_lies", "{1}: unpacks to more than the {2:,} bytes the archive says; damaged or forged",
     "{1}: アーカイブの示す{2:,}バイトより大きく展開されます(壊れているか偽装されています)"},
    {MSG_MEMBER_DAMAGED, "member_damaged", "{1}: its compressed data is damaged", "{1}: 圧縮データが壊れています"},
    {MSG_MEMBER_CRC, "member_crc", "{1}: the unpacked bytes do not match the archive's CRC; damaged",
     "{1}: 展開したデータがアーカイブのCRCと一致しません(壊れています)"},
    {MSG_MEMBER_CUT, "member_cut", "{1}: its data runs past the end of the archive",
     "{1}: データがアーカイブの終わりを越えています"},
    {MSG_MEMBER_NO_MEMORY, "member_no_memory", "{1}: memory ran out while unpacking it", "{1}: 展開中にメモリが足りなくなりました"},
    {MSG_GZIP_TRAILING, "gzip_trailing", "{3:,} byte{3:s} at offset {2:,} after the gzip data are not gzip data",
     "gzipデータの後ろ(オフセット{2:,})に gzip でない{3:,}バイトがあります"},
    {MSG_ZIP_NO_DIRECTORY, "zip_no_directory", "not a readable ZIP archive: its central directory is not found",
     "ZIPアーカイブとして読めません: セントラルディレクトリが見つかりません"},
    {MSG_ZIP_DIRECTORY_CUT, "zip_directory_cut",
     "not a readable ZIP archive: its central directory ({3:,} bytes at offset {2:,}) is cut short or runs past the file",
     "ZIPアーカイブとして読めません: セントラルディレクトリ(オフセット{2:,}、{3:,}バイト)が途切れているかファイルを越えています"},
    {MSG_ZIP64, "zip64", "a ZIP64 archive, which is not read", "ZIP64アーカイブは読めません"},
    {MSG_ARCHIVE_NO_ZLIB, "archive_no_zlib", "this build of Toruvo reads no ZIP or gzip archives",
     "このToruvoはZIPやgzipのアーカイブを読めません"},
    // Writing a disk.
    {MSG_DAMAGE_FAT_COPIES, "damaged_fat_copies", "damaged disk, not written: the three copies of the FAT differ",
     "壊れたディスクなので書き込みません: FATの3つのコピーが一致しません"},
    {MSG_DAMAGE_FAT_ENTRY, "damaged_fat_entry", "damaged disk, not written: the FAT entry of cluster {1} is 0x{2:02X}",
     "壊れたディスクなので書き込みません: クラスタ{1}のFATの値が0x{2:02X}です"},
    {MSG_DAMAGE_CHAIN_FOREIGN, "damaged_chain_foreign",
     "damaged disk, not written: {1}: its chain runs into a cluster that is not the file's (cluster {2})",
     "壊れたディスクなので書き込みません: {1}: チェーンがファイルのものでないクラスタに入ります(クラスタ{2})"},
    {MSG_DAMAGE_CHAIN_LOOPS, "damaged_chain_loops", "damaged disk, not written: {1}: its chain loops (cluster {2})",
     "壊れたディスクなので書き込みません: {1}: チェーンがループしています(クラスタ{2})"},
    {MSG_DAMAGE_CHAIN_SHARED, "damaged_chain_shared",
     "damaged disk, not written: {1}: its chain shares a cluster with another file (cluster {2})",
     "壊れたディスクなので書き込みません: {1}: チェーンが別のファイルとクラスタを共有しています(クラスタ{2})"},
    {MSG_DAMAGE_OVERLAP_FILE, "damaged_overlap_file",
     "damaged disk, not written: its tracks overlap, and the new file would run into another file's sectors",
     "壊れたディスクなので書き込みません: トラックが重なっていて、新しいファイルが別のファイルのセクタに入ります"},
    {MSG_DAMAGE_OVERLAP_HEADERS, "damaged_overlap_headers",
     "damaged disk, not written: its tracks overlap, and the change would run into their sector headers",
     "壊れたディスクなので書き込みません: トラックが重なっていて、変更がセクタヘッダに入ります"},
    {MSG_DAMAGE_UNREACHABLE, "damaged_unreachable",
     "damaged disk, not written: cluster {1} is marked used (0x{2:02X}) but no file reaches it",
     "壊れたディスクなので書き込みません: クラスタ{1}は使用中(0x{2:02X})ですが、どのファイルからもたどれません"},
    {MSG_NOT_IN_MEMORY, "not_in_memory", "the disk is not held in memory; it cannot be written",
     "ディスクがメモリにないので書き込めません"},
    {MSG_SECTOR_MISSING_NO_WRITE, "sector_missing",
     "sector R={2} of track side {1} is missing or short; the disk is not written",
     "トラック面{1}のセクタR={2}がないか短いので、ディスクに書き込みません"},
    {MSG_EMPTY_FILE, "empty_file", "{1}: an empty file cannot be put on a disk",
     "{1}: 空のファイルはディスクに置けません"},
    {MSG_DISK_FULL, "disk_full", "disk full: {1} needs {2} clusters, {3} free",
     "ディスクがいっぱいです: {1}に{2}クラスタ必要で、空きは{3}クラスタです"},
    {MSG_DIRECTORY_FULL, "directory_full", "directory full: no room for {1}",
     "ディレクトリがいっぱいです: {1}を入れる場所がありません"},
    // File names.
    {MSG_NAME_EMPTY, "name_empty", "a file name needs 1 to 6 characters before any extension",
     "ファイル名には拡張子の前に1〜6文字が必要です"},
    {MSG_NAME_TOO_LONG, "name_too_long", "name longer than 6+3",
     "名前が6+3文字を超えています"},
    {MSG_NAME_BAD_CHAR, "name_bad_char", "the character '{1:c}' cannot stand in a file name",
     "文字'{1:c}'はファイル名に使えません"},
    {MSG_NAME_BAD_BYTE, "name_bad_byte", "the byte 0x{1:02X} cannot stand in a file name",
     "バイト0x{1:02X}はファイル名に使えません"},
    // Cassette tapes.
    {MSG_TAPE_CHECKSUM, "tape_checksum",
     "tape file #{1}: the record at byte {2:,} of the tape has a wrong checksum (its sum is 0x{3:02X}, not 0x00)",
     "テープのファイル#{1}: テープの{2:,}バイト目のレコードのチェックサムが違います(合計が0x00でなく0x{3:02X})"},
    {MSG_TAPE_CUT, "tape_cut", "tape file #{1} at byte {2:,}: cut short, the tape ends at byte {3:,}",
     "テープのファイル#{1}({2:,}バイト目): 途中で切れています。テープは{3:,}バイトで終わります"},
    {MSG_TAPE_NO_END_LINK, "tape_no_end_link",
     "tape file #{1} at byte {2:,}: a BASIC block without its end link (the line at byte {3:,} links nowhere)",
     "テープのファイル#{1}({2:,}バイト目): 終わりのリンクのないBASICのブロックです({3:,}バイト目の行のリンクが不正)"},
    {MSG_TAPE_RECORD_PAST_END, "tape_record_past_end",
     "tape file #{1}: the record at byte {2:,} holds {3} bytes, past the end of the tape at byte {4:,}",
     "テープのファイル#{1}: {2:,}バイト目のレコードは{3}バイトで、{4:,}バイト目のテープの終わりを越えます"},
    {MSG_TAPE_NO_TERMINATOR, "tape_no_terminator",
     "tape file #{1} at byte {2:,}: machine-language records stop at byte {3:,} without their terminator",
     "テープのファイル#{1}({2:,}バイト目): 機械語のレコードが{3:,}バイト目で終端なしに途切れています"},
    {MSG_TAPE_STRAY, "tape_stray", "{1:,} byte{1:s} at byte {2:,} of the tape belong to no file",
     "テープの{2:,}バイト目からの{1:,}バイトはどのファイルにも属しません"},
    {MSG_T88_TAG_PAST_END, "t88_tag_past_end",
     "T88 tag 0x{1:04X} at offset {2:,} holds {3:,} bytes, past the end of the file ({4:,} bytes)",
     "T88のタグ0x{1:04X}(オフセット{2:,})は{3:,}バイトで、ファイルの終わり({4:,}バイト)を越えます"},
    {MSG_T88_BAD_DATA, "t88_bad_data",
     "T88 DATA tag at offset {1:,} names {2:,} data bytes but holds {3:,} bytes",
     "T88のDATAタグ(オフセット{1:,})のデータ長{2:,}がタグの長さ{3:,}に合いません"},
    {MSG_TRACK_CUT_SHORT, "track_cut_short", "its sector records are cut short by the end of the disk",
     "セクタのレコードがディスクの終わりで切れています"},
    {MSG_TRACK_SIZE_CODE, "track_size_code", "N={1} ({2} bytes)", "N={1}({2}バイト)"},
    {MSG_TRACK_DATA_LENGTH, "track_data_length", "holds {1} data bytes, N says {2}",
     "データが{1}バイトあり、Nでは{2}バイトです"},
    {MSG_TRACK_SINGLE_DENSITY, "track_single_density", "single density (FM)", "単密度(FM)"},
    {MSG_TRACK_DENSITY_BYTE, "track_density_byte", "density byte 0x{1:02X}", "密度のバイト0x{1:02X}"},
    {MSG_TRACK_DELETED_MARK, "track_deleted_mark", "deleted data mark", "削除データマーク"},
    {MSG_TRACK_DELETED_BYTE, "track_deleted_byte", "deleted-data byte 0x{1:02X}", "削除データのバイト0x{1:02X}"},
    {MSG_TRACK_STATUS, "track_status", "status 0x{1:02X}", "ステータス0x{1:02X}"},
    {MSG_TRACK_COUNT, "track_count", "says {1} sectors in the track, its first {2}",
     "トラックのセクタ数が{1}で、最初のレコードでは{2}です"},
    {MSG_TRACK_OTHER_CH, "track_other_ch", "C={1} H={2} in a track of C={3} H={4}",
     "C={3} H={4}のトラックにC={1} H={2}があります"},
    {MSG_TRACK_R_TWICE, "track_r_twice", "R={1} a second time", "R={1}が2度目です"},
    {MSG_TRACK_MISSING, "track_missing", "missing", "ありません"},

    // --- The command-line tool's own messages ---
    // Files and outputs.
    {MSG_CLI_ABOUT, "file_error", "{1}", "{1}"},
    {MSG_REASON_NOT_REGULAR, "not_regular_file", "not a regular file (a folder, device, FIFO or socket); it is not replaced",
     "通常のファイルではありません(フォルダ、デバイス、FIFO、ソケット)。置き換えません"},
    {MSG_REASON_TOO_LARGE, "too_large", "larger than {1} MiB; it is not read", "{1} MiBより大きいので読みません"},
    {MSG_REASON_EMPTY, "input_empty", "the input is empty", "入力が空です"},
    {MSG_REASON_BUSY, "image_busy", "the image is being written by another process",
     "イメージは別のプロセスが書き込み中です"},
    {MSG_REASON_READ_BACK, "read_back_failed",
     "the new image did not read back as it was written (a fault of the storage?); the image is unchanged",
     "新しいイメージを読み返すと書いたとおりではありませんでした(記憶装置の故障?)。イメージは変わっていません"},
    {MSG_REASON_INTERRUPTED, "interrupted", "interrupted", "中断しました"},
    {MSG_REASON_NO_MEMORY, "no_memory", "out of memory", "メモリが足りません"},
    {MSG_REASON_SYSTEM, "system_error", "{1:sys}", "{1:sys}"},
    {MSG_WORD_STDIN, "stdin", "standard input", "標準入力"},
    {MSG_WORD_STDOUT, "stdout", "standard output", "標準出力"},
    {MSG_CLI_STDIN_CLOSED, "stdin_closed", "standard input is closed", "標準入力が閉じています"},
    {MSG_CLI_FILE_ERROR, "file_error", "{1}: {2:sys}", "{1}: {2:sys}"},
    {MSG_CLI_IS_FOLDER, "is_folder", "{1}: is a folder, not a file", "{1}: ファイルではなくフォルダです"},
    {MSG_CLI_NOT_A_FOLDER, "not_a_folder", "{1}: not a folder", "{1}: フォルダではありません"},
    {MSG_CLI_NO_SUCH_FOLDER, "no_such_folder", "{1}: no such folder", "{1}: そのフォルダはありません"},
    {MSG_CLI_FILE_EXISTS, "file_exists", "{1}: file exists (use --force to replace it)",
     "{1}: ファイルがあります(置き換えるには --force)"},
    {MSG_CLI_STDOUT_FAILED, "stdout_failed", "standard output: write error{[ ({1})]}",
     "標準出力: 書き込みエラー{[ ({1})]}"},
    {MSG_CLI_READ_ERROR, "read_error", "{1}: cannot be read whole", "{1}: ファイルを最後まで読めません"},
    {MSG_CLI_HEADER_CUT_DISK, "header_cut_short", "Sector header cut short by the end of the disk",
     "セクタヘッダがディスクの終わりで切れています"},
    {MSG_CLI_HEADER_CUT_IMAGE, "header_cut_short", "Sector header cut short by the end of the image",
     "セクタヘッダがイメージの終わりで切れています"},
    {MSG_CLI_NOT_FILE, "not_regular_file", "{1}: not a regular file; it is not replaced",
     "{1}: 通常のファイルではないので置き換えません"},
    {MSG_CLI_SYMLINK, "symlink", "{1}: is a symbolic link; nothing is written through it",
     "{1}: シンボリックリンクです。リンクを通しては書き込みません"},
    {MSG_CLI_STALE_TEMP, "stale_temp",
     "{1}: a temporary file of an interrupted write lies beside the image (the next write removes it): {2}",
     "{1}: 中断された書き込みの一時ファイルがイメージの横にあります(次の書き込みで消えます): {2}"},
    {MSG_CLI_NO_SUCH_ENTRY, "no_such_entry", "{1}: no such entry in {2}", "{1}: {2}にそのファイルはありません"},
    {MSG_CLI_NO_SUCH_FILE, "no_such_file", "{1}: no such file on the disk", "{1}: ディスクにそのファイルはありません"},
    {MSG_CLI_NO_SUCH_ENTRY_ANY, "no_such_entry", "{1}: no such entry in any image", "{1}: どのイメージにもそのファイルはありません"},
    {MSG_CLI_ENTRY_CASE_AMBIGUOUS, "entry_ambiguous",
     "{1}: names several files when case is ignored ({2}); give the name with its case, or #N",
     "{1}: 大文字と小文字を区別しないと複数のファイルに当たります({2})。大文字小文字どおりの名前か#Nで指定してください"},
    {MSG_CLI_ENTRY_SEVERAL, "entry_several", "{1}: matches several files ({2}); {3}",
     "{1}: 複数のファイルに当たります({2})。{3}"},
    {MSG_HINT_NAME_ONE, "hint", "name one of them", "1つを指定してください"},
    {MSG_HINT_NAME_ONE_OR_FOLDER, "hint", "name one of them, or give -o FOLDER for all",
     "1つを指定するか、全部なら -o FOLDER を指定してください"},
    {MSG_HINT_NAME_ONE_OR_MAKE_FOLDER, "hint",
     "name one of them, or make the folder -o names first to export them all into it",
     "1つを指定するか、全部を書き出すなら -o のフォルダを先に作ってください"},
    {MSG_CLI_ENTRY_NOT_IMAGE, "entry_not_image",
     "{1}: no such image, but a file of {2}; to extract only some files, give -e {1} (nothing was extracted)",
     "{1}: そのイメージはありませんが、{2}のファイルです。一部のファイルだけを取り出すには -e {1} としてください(何も取り出していません)"},
    // The index extract writes.
    {MSG_CLI_NO_INDEX, "no_index", "{1}: no {2} in it (extract writes one beside the files)",
     "{1}: {2}がありません(extractがファイルと一緒に書きます)"},
    {MSG_CLI_INDEX_BAD_LINE, "index_bad_line", "{1}: line {2} is not a record of the index",
     "{1}: {2}行目はインデックスの記録ではありません"},
    {MSG_CLI_INDEX_OTHER_DIALECT, "index_other_dialect",
     "{1}: its index was written for a {2} disk; give --type to put it here",
     "{1}: インデックスは{2}のディスク用です。ここに置くには--typeを指定してください"},
    {MSG_CLI_INDEX_LINE, "index_bad_record", "{1}: line {2}", "{1}: {2}行目"},
    {MSG_CLI_INDEX_NO_DISK, "index_no_disk", "{1}: no disk record (extract writes one on its second line)",
     "{1}: diskの記録がありません(extractは2行目に書きます)"},
    {MSG_CLI_INDEX_SYMLINK, "index_symlink", "{1}: is a symbolic link; a folder's files are never read through one",
     "{1}: シンボリックリンクです。フォルダのファイルをリンク越しには読みません"},
    {MSG_CLI_INDEX_NOT_FILE, "index_not_file", "{1}: not a regular file (a folder, device, FIFO or socket); it is not read",
     "{1}: 通常のファイルではありません(フォルダ、デバイス、FIFO、ソケット)。読みません"},
    {MSG_INDEX_CR_ALONE, "index_cr_alone", "the line ends in CR alone; the index's lines end in LF or CR LF",
     "行がCRだけで終わっています。インデックスの行はLFかCR LFで終わります"},
    {MSG_INDEX_HOST_NAME, "index_host_name",
     "'{1}' is no file of the index's own folder (empty, . or .., a separator, a control code, or the index itself)",
     "'{1}'はインデックスと同じフォルダのファイルではありません(空、.か..、区切り文字、制御コード、またはインデックス自身)"},
    {MSG_INDEX_HOST_TWICE, "index_host_twice", "{1} is listed already on line {2}", "{1}は{2}行目にもうあります"},
    {MSG_INDEX_TYPE_ATTR, "index_type_attr", "TYPE {1} does not agree with ATTR {2} on a {3} disk",
     "TYPE {1}は{3}のディスクのATTR {2}と合いません"},
    {MSG_INDEX_NAME, "index_name", "the name {1}: {2}", "名前{1}: {2}"},
    {MSG_INDEX_DISK_NAME, "index_disk_name", "the disk name is longer than 16 bytes or holds a NUL",
     "ディスク名が16バイトより長いか、NULを含んでいます"},
    {MSG_INDEX_LAYOUT, "index_layout", "no disk of layout {1} and dialect {2} is made (1D, 2D, 2DD or 2HD; MICRO only 2D)",
     "レイアウト{1}、方言{2}のディスクは作れません(1D、2D、2DD、2HD。MICROは2Dのみ)"},
    {MSG_INDEX_DISK_TWICE, "index_disk_twice", "a second disk record (the first is on line {1})",
     "2つ目のdiskの記録です(1つ目は{1}行目)"},
    {MSG_INDEX_LOAD_HEADER, "index_load_header", "LOAD {1} differs from the load address {2:04X} in the file's header",
     "LOAD {1}はファイルのヘッダのロードアドレス{2:04X}と違います"},
    {MSG_CLI_MORE_ERRORS, "more_errors", "... and {1:,} more error{1:s}, not listed", "…ほかに{1:,}件のエラー(省略)"},
    {MSG_CLI_PATH_REASON, "file_error", "{1}: {2}", "{1}: {2}"},
    {MSG_CLI_VIEW_ONLY, "view_only",
     "{1}: this view does not give back the bytes the disk held; extract the file with --raw to make the disk again",
     "{1}: このビューからはディスクにあったバイトに戻せません。ディスクを作り直すには--rawで取り出してください"},
    // Programs outside an image.
    {MSG_CLI_NOT_N88_PROGRAM, "not_a_program", "{1}: not a tokenized N88-BASIC program",
     "{1}: 中間コードのN88-BASICプログラムではありません"},
    {MSG_CLI_NOT_MICRO_PROGRAM, "not_a_program", "{1}: not a tokenized PC-8001 (Micro Disk Basic) program",
     "{1}: 中間コードのPC-8001 (Micro Disk Basic) プログラムではありません"},
    {MSG_CLI_LISTED_AS_NBASIC, "listed_as_nbasic",
     "{1}: an N-BASIC program (its lines are linked from 0x8021); listed as N-BASIC",
     "{1}: N-BASICのプログラムです(行が0x8021からつながっています)。N-BASICとしてリストにします"},
    {MSG_CLI_NBASIC_ON_N88, "listed_as_nbasic", "{1}: an N-BASIC program on an N88-DISK BASIC disk; listed as N-BASIC",
     "{1}: N88-DISK BASICのディスクにあるN-BASICのプログラムです。N-BASICとしてリストにします"},
    {MSG_CLI_TOKENIZE_FAILED, "tokenize_failed", "{1}: {2}", "{1}: {2}"},
    {MSG_CLI_TEXT_NOT_UTF8, "text_not_utf8",
     "{1}: line {2}, column {3}: the byte 0x{4:02X} is not UTF-8 (a file of the machine's 8-bit bytes: --charset raw); "
     "nothing was written",
     "{1}: {2}行{3}桁: バイト0x{4:02X}はUTF-8ではありません(実機の8ビットのバイトのファイルなら --charset raw)。"
     "何も書き込んでいません"},
    {MSG_CLI_TEXT_NO_SJIS, "text_no_sjis",
     "{1}: line {2}, column {3}: '{4}' (U+{5:04X}) has no Shift-JIS code; nothing was written",
     "{1}: {2}行{3}桁: '{4}' (U+{5:04X}) にはShift-JISのコードがありません。何も書き込んでいません"},
    {MSG_CLI_TEXT_NOT_MACHINE, "text_not_machine",
     "{1}: line {2}, column {3}: '{4}' (U+{5:04X}) is no character of the machine; nothing was written",
     "{1}: {2}行{3}桁: '{4}' (U+{5:04X}) は実機の文字ではありません。何も書き込んでいません"},
    {MSG_CLI_TEXT_READ_UTF8, "text_read_utf8", "{1}: read as UTF-8 of the machine's characters",
     "{1}: 実機の文字のUTF-8として読みました"},
    {MSG_CLI_TEXT_READ_BYTES_NOT_UTF8, "text_read_bytes_not_utf8",
     "{1}: read as the machine's 8-bit bytes (line {2}, column {3}: the byte 0x{4:02X} is not UTF-8)",
     "{1}: 実機の8ビットのバイトとして読みました ({2}行{3}桁: バイト0x{4:02X}はUTF-8ではありません)"},
    {MSG_CLI_TEXT_READ_BYTES_NO_CHAR, "text_read_bytes_no_char",
     "{1}: read as the machine's 8-bit bytes (line {2}, column {3}: its UTF-8 reading '{4}' (U+{5:04X}) is no "
     "character of the machine)",
     "{1}: 実機の8ビットのバイトとして読みました ({2}行{3}桁: UTF-8として読んだ'{4}' (U+{5:04X}) は実機の文字ではありません)"},
    // Protected programs (SAVE "NAME",P).
    {MSG_CLI_PROTECTED_CUT, "protected_not_program",
     "{1}: a protected program whose decoding holds whole lines only up to byte {2:,} of {3:,}; listed that far",
     "{1}: 保護されたプログラムですが、復号してもバイト{2:,}まで(全{3:,}バイト)しか行になりません。そこまでリストにします"},
    {MSG_CLI_LISTED_DECODED, "listed_decoded",
     "{1}: not a plain program, but one saved protected (SAVE ...,P); listed decoded (--plain lists it as stored)",
     "{1}: そのままではプログラムではなく、保護して保存されたもの(SAVE ...,P)です。復号してリストにします(--plainで保存されたまま)"},
    {MSG_CLI_NOT_PROTECTED_PROGRAM, "not_a_program", "{1}: decoded as a protected program, still no tokenized N88-BASIC program",
     "{1}: 保護されたプログラムとして復号しても、中間コードのN88-BASICプログラムになりません"},
    {MSG_CLI_PROTECT_BASIC, "protect_basic", "{1}: --protect is for BASIC programs (type B)",
     "{1}: --protectはBASICプログラム(種類B)だけに使えます"},
    {MSG_CLI_FLAGS_N88, "flags_n88", "{1}: only an N88-DISK BASIC directory keeps file flags",
     "{1}: ファイルの属性フラグを持つのはN88-DISK BASICのディレクトリだけです"},
    {MSG_CLI_ON_OFF, "on_off", "{1}: on or off, not '{2}'", "{1}: onかoffを指定してください('{2}'ではありません)"},
    {MSG_CLI_MEDIA_VALUE, "media_value", "--media: 2D, 1D, 2DD or 2HD (the header's media byte of that kind of disk)",
     "--media: 2D、1D、2DD、2HDのいずれか(その種類のディスクのヘッダーのメディアバイト)"},
    {MSG_CLI_SET_NAME_LONG, "disk_name_long", "--name: '{1}' is {2} characters; a disk name holds at most 16",
     "--name: '{1}'は{2}文字です。ディスク名は16文字まで"},
    {MSG_CLI_SET_NAME_CHAR, "disk_name_char", "--name: '{1}' (U+{2:04X}) is no character of the machine; nothing was changed",
     "--name: '{1}' (U+{2:04X}) は実機の文字ではありません。何も変えていません"},
    {MSG_CLI_SET_NAME_BYTE, "disk_name_byte", "--name: the byte 0x{1:02X} is not UTF-8; nothing was changed",
     "--name: バイト0x{1:02X}はUTF-8ではありません。何も変えていません"},
    {MSG_CLI_SET_NAME_CONTROL, "disk_name_control", "--name: the control code 0x{1:02X} cannot be in a disk name; nothing was changed",
     "--name: 制御コード0x{1:02X}はディスク名に使えません。何も変えていません"},
    {MSG_CLI_SET_NEEDS_ENTRY, "set_needs_entry", "--read-only sets a file's flag: name the file (ENTRY)",
     "--read-onlyはファイルの属性です。ファイル(ENTRY)を指定してください"},
    {MSG_CLI_SET_ENTRY_ALONE, "set_entry_alone", "{1}: a file is set with --read-only only",
     "{1}: ファイルに設定できるのは--read-onlyだけです"},
    {MSG_CLI_SET_NOTHING, "set_nothing", "nothing to set: give --write-protect, --name, --media, or ENTRY with --read-only",
     "設定する内容がありません: --write-protect、--name、--media、またはENTRYと--read-onlyを指定してください"},
    {MSG_CLI_SET_DONE, "set_done", "{1}: disk {2}: {3} {4} (was {5})", "{1}: ディスク{2}: {3} {4} (前は{5})"},
    {MSG_CLI_SET_UNCHANGED, "set_unchanged", "{1}: disk {2}: already so; the image is not written",
     "{1}: ディスク{2}: すでにそのとおりです。イメージは書き込んでいません"},
    {MSG_CLI_SET_WOULD, "set_would", "{1}: disk {2}: would set {3} {4} (now {5})", "{1}: ディスク{2}: {3} {4}にします(今は{5})"},
    {MSG_CLI_HASH_LACKING, "hash_lacking", "{1}: the file ends {2:,} bytes before the disk's size; hashed as far as it goes",
     "{1}: ファイルはディスクサイズより{2:,}バイト手前で終わります。そこまでをハッシュにしました"},
    {MSG_CLI_HASH_MISSING, "hash_missing",
     "{1}: track {2}: {4} sector record{4:s} from the {3}th not in the data hash ({5})",
     "{1}: トラック{2}: {3}番目から{4}個のセクタはデータのハッシュに入っていません({5})"},
    {MSG_CLI_HASH_GROUP, "hash_group", "sector data {1}: {2} disks", "セクタデータ {1}: {2}枚"},
    {MSG_CLI_HASH_FIRST, "hash_first", "first", "最初"},
    {MSG_CLI_HASH_SAME, "hash_same", "the same bytes", "同じバイト"},
    {MSG_CLI_HASH_DIFFERS, "hash_differs", "header differs: {1}", "ヘッダーが違います: {1}"},
    {MSG_CLI_HASH_SUMMARY, "hash_summary", "{1} disk{1:s}: {2} group{2:s} of the same sector data, {3} alone",
     "{1}枚: 同じセクタデータのグループ{2}個、ほかと同じでないもの{3}枚"},
    {MSG_CLI_HASH_NEEDS_JSON, "hash_needs_json", "--hash goes with --json or --jsonl", "--hashは--jsonか--jsonlと一緒に使います"},
    // Writing disks.
    {MSG_CLI_NAME_CHARSET, "name_charset", "{1}: a file name holds only ASCII and half-width katakana",
     "{1}: ファイル名に使えるのはASCIIと半角カタカナだけです"},
    {MSG_CLI_BAD_NAME, "bad_name", "{1}", "{1}"},
    {MSG_CLI_WRITE_PROTECTED, "write_protected", "{1}: the disk is write-protected (use --force to write it anyway)",
     "{1}: ディスクがライトプロテクトされています(それでも書くには --force)"},
    {MSG_CLI_ARCHIVE_READ_ONLY, "archive_read_only",
     "{1}: a {2} archive is only read, never written; unpack the image to change it",
     "{1}: {2}アーカイブは読むだけで書き込みません。変更するには先にイメージを展開してください"},
    {MSG_CLI_RAW_READ_ONLY, "raw_read_only",
     "{1}: a raw sector image is not changed in place; convert it to D88 first (toruvo convert)",
     "{1}: ベタイメージは直接変更しません。先にD88へ変換してください(toruvo convert)"},
    {MSG_CLI_TAPE_NOT_DISK, "tape_not_disk", "{1}: a cassette tape, not a disk image",
     "{1}: ディスクイメージではなくカセットテープです"},
    {MSG_CLI_TO_VALUE, "to_value", "--to: d88 or raw", "--to: d88かraw"},
    {MSG_CLI_CONVERT_KIND_UNKNOWN, "convert_kind_unknown",
     "{1}: its extension does not say what to write; name it .d88 (.d77), .2d, .2dd, .2hd, .1d, .dsk or .img, or give "
     "--to d88 or --to raw",
     "{1}: 拡張子から書く形式が分かりません。.d88(.d77)、.2d、.2dd、.2hd、.1d、.dsk、.imgのいずれかにするか、--to d88か--to "
     "rawを指定してください"},
    {MSG_CLI_RAW_LAYOUT_MISMATCH, "raw_layout_mismatch",
     "{1}: its extension says {2}, but the disk is {3}; name it after the disk's layout (or --to raw with another name)",
     "{1}: 拡張子は{2}ですが、ディスクは{3}です。ディスクのレイアウトに合った名前にしてください"},
    {MSG_CLI_LOSS_DISKS, "loss_disks", "the file holds {1} disks; a raw image holds one: only disk 1 is written (--disk N picks one)",
     "ファイルにはディスクが{1}枚あり、ベタイメージには1枚しか入りません: ディスク1だけを書きます(--disk Nで選べます)"},
    {MSG_CLI_LOSS_NAME, "loss_name", "disk {1}: its name \"{2}\" is not kept (a raw image has no name)",
     "ディスク{1}: ディスク名「{2}」は残りません(ベタイメージには名前がありません)"},
    {MSG_CLI_LOSS_PROTECT, "loss_protect", "disk {1}: its write protection is not kept",
     "ディスク{1}: ライトプロテクトは残りません"},
    {MSG_CLI_LOSS_MISSING, "loss_missing",
     "disk {1}: {2} sector{2:s} missing, written as zeros (the first: cylinder {3} head {4} sector {5})",
     "ディスク{1}: {2}個のセクタがなく、0で埋めます(最初: シリンダ{3} ヘッド{4} セクタ{5})"},
    {MSG_CLI_LOSS_SIZE, "loss_size",
     "disk {1}: {2} sector{2:s} not of 256 bytes, left out (the first: cylinder {3} head {4} sector {5}, {6} bytes)",
     "ディスク{1}: 256バイトでないセクタ{2}個は入りません(最初: シリンダ{3} ヘッド{4} セクタ{5}、{6}バイト)"},
    {MSG_CLI_LOSS_SIZE_CODE, "loss_size_code",
     "disk {1}: {2} sector header{2:s} with size code {6} instead of 1; the data is kept, the code not (the first: "
     "cylinder {3} head {4} sector {5})",
     "ディスク{1}: サイズコードが1でなく{6}のセクタヘッダが{2}個あります。データは残りますがコードは残りません(最初: シリンダ{3} "
     "ヘッド{4} セクタ{5})"},
    {MSG_CLI_LOSS_DUPLICATE, "loss_duplicate",
     "disk {1}: {2} second record{2:s} of a sector, left out: the first is kept (the first: cylinder {3} head {4} sector "
     "{5})",
     "ディスク{1}: 同じセクタの2つ目のレコード{2}個は入りません(最初の1つを残します。最初: シリンダ{3} ヘッド{4} セクタ{5})"},
    {MSG_CLI_LOSS_DELETED, "loss_deleted",
     "disk {1}: {2} deleted-data mark{2:s} not kept (the first: cylinder {3} head {4} sector {5})",
     "ディスク{1}: 削除データマーク{2}個は残りません(最初: シリンダ{3} ヘッド{4} セクタ{5})"},
    {MSG_CLI_LOSS_STATUS, "loss_status",
     "disk {1}: {2} status byte{2:s} not kept (the first: cylinder {3} head {4} sector {5}, status 0x{6:02X})",
     "ディスク{1}: ステータス{2}個は残りません(最初: シリンダ{3} ヘッド{4} セクタ{5}、ステータス0x{6:02X})"},
    {MSG_CLI_LOSS_OUTSIDE, "loss_outside",
     "disk {1}: {2} sector{2:s} outside the layout, left out (the first: cylinder {3} head {4} sector {5})",
     "ディスク{1}: レイアウト外のセクタ{2}個は入りません(最初: シリンダ{3} ヘッド{4} セクタ{5})"},
    {MSG_CLI_CONVERT_REFUSED, "convert_refused",
     "{1}: not written: a raw image cannot hold all of it (above); --force writes it anyway",
     "{1}: 書きません: ベタイメージにはすべてが入りません(上記)。--forceで書きます"},
    {MSG_CLI_VERIFY_FAILED, "verify_failed",
     "{1}: the changed disk would not read as it should; the image is unchanged",
     "{1}: 変更したディスクが正しく読めないので、イメージは変えていません"},
    {MSG_CLI_INTERRUPTED, "interrupted", "{1}: interrupted; the image is unchanged",
     "{1}: 中断しました。イメージは変わっていません"},
    {MSG_CLI_INTERRUPTED_WRITTEN, "interrupted", "{1}: interrupted after the new image was in place; the change is written",
     "{1}: 新しいイメージを置いた後で中断しました。変更は書き込まれています"},
    {MSG_CLI_IMAGE_BUSY, "image_busy",
     "{1}: the image is being written by another process (try again, or give --wait SECONDS)",
     "{1}: イメージは別のプロセスが書き込み中です(やり直すか、--wait SECONDSを指定してください)"},
    {MSG_CLI_DISKS_TOO_LARGE, "too_large", "{1}: its disks take more than {2} MiB; the image is not written",
     "{1}: ディスクが{2} MiBを超えるので、イメージに書き込みません"},
    {MSG_CLI_TAIL_TOO_LARGE, "too_large", "{1}: more than {2} MiB follow its last disk; the image is not written",
     "{1}: 最後のディスクの後に{2} MiBを超えるデータがあるので、イメージに書き込みません"},
    {MSG_CLI_NO_MEMORY, "no_memory", "{1}: out of memory", "{1}: メモリが足りません"},
    {MSG_CLI_WRITE_FAILED, "write_failed", "{1}: {2:sys}; the image is unchanged",
     "{1}: {2:sys}。イメージは変わっていません"},
    {MSG_CLI_MKDISK_INTERRUPTED, "interrupted", "{1}: interrupted", "{1}: 中断しました"},
    {MSG_CLI_HARD_LINKS, "hard_links",
     "{1}: note: the image has other names (hard links, {2} names in all); only this name has the change, the others keep the old image",
     "{1}: 注意: このイメージには別の名前(ハードリンク、全部で{2}個)があります。変更はこの名前だけで、ほかの名前は元のイメージのままです"},
    {MSG_CLI_OUTPUT_IS_INPUT, "output_is_input", "{1}: is {2}, which is being read; nothing is written, with --force or not",
     "{1}: 読み込み中の{2}そのものなので、何も書き込みません(--forceでも同じです)"},
    {MSG_CLI_TYPE_VALUE, "type_value", "--type: B, A or M", "--type: B、A、Mのいずれか"},
    {MSG_CLI_TYPE_UNKNOWN, "type_unknown", "{1}: the extension does not tell the type; give --type B, A or M",
     "{1}: 拡張子から種類がわかりません。--type B、A、Mで指定してください"},
    {MSG_CLI_ONLY_MACHINE, "only_machine", "--load, --exec and --raw are for machine-language files (type M)",
     "--load、--exec、--rawは機械語ファイル(種類M)のためのものです"},
    {MSG_CLI_ONLY_BASIC, "only_basic", "--tokenize is for BASIC programs (type B)",
     "--tokenizeはBASICプログラム(種類B)のためのものです"},
    {MSG_CLI_BASIC_TEXT, "basic_text", "{1}: this is BASIC text, not a tokenized program (use --tokenize)",
     "{1}: 中間コードではなくBASICのテキストです(--tokenizeを使ってください)"},
    {MSG_CLI_MICRO_NO_ASCII, "micro_no_ascii", "{1}: a Micro Disk Basic directory has no type for an ASCII file",
     "{1}: Micro Disk BasicのディレクトリにはASCIIファイルの種類がありません"},
    {MSG_CLI_RAW_NO_LOAD, "raw_no_load", "--raw takes the load address from the file; --load is not needed",
     "--rawはロードアドレスをファイルから取るので、--loadは要りません"},
    {MSG_CLI_NO_ADDR_HEADER, "no_address_header", "{1}: no 4-byte address header",
     "{1}: 4バイトのアドレスヘッダがありません"},
    {MSG_CLI_ADDR_HEADER_SIZE, "address_header_size", "{1}: its address header names {2} bytes, the file holds {3}",
     "{1}: アドレスヘッダは{2}バイトですが、ファイルは{3}バイトです"},
    {MSG_CLI_NEEDS_LOAD, "needs_load", "{1}: a machine-language file needs --load ADDR (or --raw)",
     "{1}: 機械語ファイルには --load ADDR (または --raw) が必要です"},
    {MSG_CLI_LOAD_VALUE, "load_value", "--load: a hexadecimal address 0000 to FFFF",
     "--load: 0000〜FFFFの16進アドレス"},
    {MSG_CLI_PAST_FFFF, "past_ffff", "{1}: {2} bytes from the load address run past FFFF",
     "{1}: ロードアドレスから{2}バイトだとFFFFを越えます"},
    {MSG_CLI_EXEC_VALUE, "exec_value", "--exec: a hexadecimal address 0000 to FFFF",
     "--exec: 0000〜FFFFの16進アドレス"},
    {MSG_CLI_EXEC_N88, "exec_n88", "--exec: an N88-DISK BASIC file keeps no execution address",
     "--exec: N88-DISK BASICのファイルは実行アドレスを持ちません"},
    {MSG_CLI_FILE_EMPTY, "file_empty", "{1}: the file is empty", "{1}: ファイルが空です"},
    {MSG_CLI_LAYOUT_VALUE, "layout_value", "--layout: 1D, 2D, 2DD or 2HD", "--layout: 1D、2D、2DD、2HDのいずれか"},
    {MSG_CLI_MICRO_2D, "micro_2d", "--micro: Micro Disk Basic disks are 2D",
     "--micro: Micro Disk Basicのディスクは2Dです"},
    {MSG_CLI_DISK_NAME_VALUE, "disk_name_value", "--name: at most 16 characters, ASCII or half-width katakana",
     "--name: ASCIIか半角カタカナで16文字まで"},
    {MSG_CLI_AS_ONE_FILE, "as_one_file", "--as names one file; give one FILE with it",
     "--asは1つのファイルの名前です。FILEを1つだけ指定してください"},
    {MSG_CLI_PUT_TWICE, "put_twice", "{1}: {2} is put twice", "{1}: {2}を2回置こうとしています"},
    {MSG_CLI_EXISTS_ON_DISK, "exists_on_disk", "{1}: file exists on the disk (use --force to replace it)",
     "{1}: ディスクに同じ名前のファイルがあります(置き換えるには --force)"},
    {MSG_CLI_RENAME_TAKEN, "name_taken", "{1}: a file of that name is on the disk",
     "{1}: その名前のファイルがディスクにあります"},
    // Tapes.
    {MSG_CLI_TAPE_DAMAGED, "tape_damaged", "{1}: the tape's copy of this file is damaged (toruvo check tells how)",
     "{1}: テープ上のこのファイルは壊れています(toruvo checkで詳細がわかります)"},
    {MSG_CLI_TAPE_NO_PROGRAM, "not_a_program", "{1}: a cassette tape without a BASIC program",
     "{1}: BASICのプログラムのないカセットテープです"},
    {MSG_CLI_TAPE_ONLY_PUT, "tape_not_disk", "{1}: a cassette tape; put adds files to it, rm and rename work on disks",
     "{1}: カセットテープです。putでファイルを追加できます(rmとrenameはディスク用)"},
    {MSG_CLI_TAPE_TOO_MANY, "tape_too_many", "{1}: only the first {2} of the tape's {3} files are listed",
     "{1}: テープの{3}個のファイルのうち最初の{2}個だけを示します"},
    {MSG_CLI_TAPE_BAD_LINKS, "tape_bad_links",
     "{1}: its line links chain from neither 0x8021 nor 0x0001; not put on the tape",
     "{1}: 行のリンクが0x8021からも0x0001からもつながっていません。テープに置きません"},
    {MSG_CLI_TAPE_NEW_KIND, "tape_new_kind", "{1}: a new tape is named .cmt or .t88",
     "{1}: 新しいテープの名前は.cmtか.t88にしてください"},
    {MSG_CLI_TAPE_TOO_LARGE, "tape_too_large", "{1}: {2:,} bytes, more than a tape file holds",
     "{1}: {2:,}バイトで、テープのファイルに入りきりません"},
    {MSG_CLI_TAPE_NAME_TWICE, "name_twice",
     "{1}: {2} files of the tape have this name, rows {3}; name one by its row",
     "{1}: テープの{2}個のファイル(行{3})がこの名前です。行で指定してください"},
    {MSG_CLI_NAME_TWICE, "name_twice",
     "{1}: two files of the disk have this name, rows #{2} and #{3}; name one as #{2} or #{3}",
     "{1}: ディスクの2つのファイル(#{2}と#{3})がこの名前です。#{2}か#{3}で指定してください"},
    // Batches.
    {MSG_CLI_NOTHING_WRITTEN, "nothing_written", "nothing was written: {1}", "何も書き込んでいません: {1}"},
    {MSG_CLI_NOTHING_REMOVED, "nothing_removed", "nothing was removed: {1}", "何も削除していません: {1}"},
    // What was done.
    {MSG_CLI_PUT_DONE, "put", "put {1} as {2} (type {3}, {4:,} bytes)", "{1}を{2}として置きました(種類{3}、{4:,}バイト)"},
    {MSG_CLI_REMOVED, "deleted", "deleted {1}", "{1}を削除しました"},
    {MSG_CLI_RENAMED, "renamed", "renamed {1} to {2}", "{1}の名前を{2}に変えました"},
    {MSG_CLI_MADE_DISK, "made", "made {1}: a blank {2} disk of {3}", "{1}を作りました({3}の空の{2}ディスク)"},
    {MSG_CLI_MADE_DISK_FROM, "made", "made {1}: a {2} disk of {3} with {4} file{4:s}",
     "{1}を作りました({3}の{2}ディスク、ファイル{4}個)"},
    {MSG_CLI_WROTE_BYTES, "wrote", "wrote {1:,} byte{1:s} to {2}", "{2}に{1:,}バイト書き出しました"},
    {MSG_CLI_STANDARD_OUTPUT, "stdout", "standard output", "標準出力"},
    {MSG_CLI_EXTRACTED, "extracted", "{1} ({2}, {3:,} byte{3:s})", "{1}({2}、{3:,}バイト)"},
    {MSG_CLI_SKIPPED_EXISTING, "skipped", "{1}: there already; left as it is", "{1}: すでにあるのでそのままにしました"},
    {MSG_CLI_SKIPPED_DIFFERS, "skipped", "{1}: there already with other bytes; left as it is, and not in the index",
     "{1}: 違う内容ですでにあるのでそのままにしました(インデックスには載せません)"},
    {MSG_CLI_WOULD_PUT, "would_put", "would put {1} as {2} (type {3}, {4:,} bytes)",
     "{1}を{2}として置きます(種類{3}、{4:,}バイト)"},
    {MSG_CLI_WOULD_REMOVE, "would_delete", "would delete {1}", "{1}を削除します"},
    {MSG_CLI_WOULD_RENAME, "would_rename", "would rename {1} to {2}", "{1}の名前を{2}に変えます"},
    {MSG_CLI_WOULD_MAKE, "would_make", "would make {1}: a {2} disk of {3} with {4} file{4:s}",
     "{1}を作ります({3}の{2}ディスク、ファイル{4}個)"},
    {MSG_CLI_DRY_RUN_DONE, "dry_run", "{1}: nothing written (--dry-run)", "{1}: 何も書き込んでいません(--dry-run)"},
    {MSG_CLI_ENTRY_DISK_CLASH, "disk_clash", "{1} names disk {2}, --disk {3}",
     "{1}はディスク{2}を指していますが、--diskは{3}です"},
    {MSG_CLI_ENTRY_DISK_FROM_1, "disk_value", "{1}: disks count from 1 (1:NAME is the first disk's NAME)",
     "{1}: ディスクは1から数えます(1:NAMEは1枚目のディスクのNAMEです)"},
    {MSG_CLI_ENTRY_DISKS_DIFFER, "disk_clash", "{1} names disk {2}, an earlier entry disk {3}; one disk at a time",
     "{1}はディスク{2}を指していますが、前の指定はディスク{3}です。1回に1枚のディスクだけです"},
    {MSG_CLI_INDEX_OTHER_DISK, "index_other_disk",
     "{1}: its index is of another disk; extract into another folder, or give --force to start it again",
     "{1}: ほかのディスクのインデックスがあります。別のフォルダに取り出すか、--forceで作り直してください"},
    {MSG_CLI_INDEX_NOT_KEPT, "index_unsound",
     "{1}: its index cannot be completed; extract into another folder, or give --force to start it again",
     "{1}: インデックスを書き足せません。別のフォルダに取り出すか、--forceで作り直してください"},
    {MSG_CLI_UTF8_NOT_MACHINE, "utf8_text",
     "{1}: line {2}, column {3}: a character the machine has not, in a file written as UTF-8 text (extract --utf8)",
     "{1}: {2}行{3}桁: UTF-8のテキスト(extract --utf8)として書き出されたファイルに、実機にない文字があります"},
    // check.
    {MSG_CHECK_FAT_COPY, "fat_copy", "FAT copy in sector {1} differs from the FAT ({2} entr{2:ies}, the first at this cluster)",
     "セクタ{1}のFATのコピーがFATと違います({2}か所、最初はこのクラスタ)"},
    {MSG_CHECK_FIRST_CLUSTER, "first_cluster", "first cluster past the disk's last ({1})",
     "最初のクラスタがディスクの最後({1})を越えています"},
    {MSG_CHECK_LOOP, "loop", "the chain comes back to this cluster", "チェーンがこのクラスタに戻ってきます"},
    {MSG_CHECK_SHARED, "shared", "cluster also in the chain of {1}", "{1}のチェーンにもあるクラスタです"},
    {MSG_CHECK_END_CODE, "end_code", "the chain ends with 0x{1:02X} (0xC1..0x{2:02X} expected)",
     "チェーンが0x{1:02X}で終わっています(0xC1〜0x{2:02X}のはず)"},
    {MSG_CHECK_PAST_END, "past_end", "next cluster {1} is past the disk's last ({2})",
     "次のクラスタ{1}がディスクの最後({2})を越えています"},
    {MSG_CHECK_UNREACHABLE, "unreachable", "marked used (0x{1:02X}) but no file reaches it",
     "使用中(0x{1:02X})ですが、どのファイルからもたどれません"},
    {MSG_CHECK_DUPLICATE, "duplicate", "rows #{1} and #{2} have one name; a name picks neither (use #{1} or #{2})",
     "#{1}と#{2}が同じ名前です。名前ではどちらも選べません(#{1}か#{2}で指定)"},
    {MSG_CHECK_CLUSTER, "check", "cluster {1}", "クラスタ{1}"},
    {MSG_CHECK_DISK, "check", "disk {1}", "ディスク{1}"},
    {MSG_CHECK_CLEAN, "clean", "clean", "正常"},
    {MSG_CLI_CHECK_SUMMARY, "summary", "{1} image{1:s}, {2} disk{2:s}: {3} clean, {4} with findings, {5} unreadable",
     "イメージ{1}個、ディスク{2}枚: 正常{3}、問題あり{4}、読めない{5}"},
    // Usage.
    {MSG_CLI_UNKNOWN_COMMAND, "unknown_command", "unknown command {1}; `toruvo help` lists them",
     "{1}というコマンドはありません。コマンドの一覧は `toruvo help` にあります"},
    {MSG_CLI_UNKNOWN_TOOL_OPTION, "unknown_option", "unknown option {1}; `toruvo help` lists the commands and options",
     "{1}というオプションはありません。コマンドとオプションの一覧は `toruvo help` にあります"},
    {MSG_CLI_UNKNOWN_OPTION, "unknown_option", "unknown option {1}", "{1}というオプションはありません"},
    {MSG_CLI_EXTRA_ARGUMENT, "extra_argument", "one argument too many: {1}", "引数が多すぎます: {1}"},
    {MSG_CLI_MISSING_ARGUMENT, "missing_argument", "{1} missing", "{1}がありません"},
    {MSG_CLI_NEEDS_VALUE, "needs_value", "{1} needs a value", "{1}には値が必要です"},
    {MSG_CLI_LANG_VALUE, "lang_value", "--lang is en or ja", "--langはenかjaです"},
    {MSG_CLI_CHARSET_VALUE, "charset_value", "--charset is pc88 or sjis", "--charsetはpc88かsjisです"},
    {MSG_CLI_TEXT_CHARSET_VALUE, "charset_value", "--charset is pc88, sjis or raw", "--charsetはpc88、sjis、rawのいずれかです"},
    {MSG_CLI_WAIT_VALUE, "wait_value", "--wait takes seconds, 0 to 3600", "--waitには0〜3600の秒数を指定します"},
    {MSG_CLI_OUT_OF_MEMORY, "no_memory", "out of memory", "メモリが足りません"},
    {MSG_CLI_FAILURE, "failure", "{1}", "{1}"},
    {MSG_CLI_DISK_VALUE, "disk_value", "--disk takes the number of a disk, counted from 1",
     "--diskにはディスクの番号(1から)を指定します"},
    {MSG_CLI_DISK_FROM_1, "disk_value", "--disk counts from 1", "--diskは1から数えます"},
    {MSG_CLI_EXCLUDE, "options_exclude", "{1} and {2} exclude each other", "{1}と{2}は同時に指定できません"},
    {MSG_CLI_USAGE, "usage", "{1}", "{1}"},
    // Help.
    {MSG_HELP_TOOL, "help",
     "toruvo looks inside floppy-disk images of the NEC PC-8801 and PC-8001 (D88 files with a Disk-BASIC volume): "
     "it lists, views, extracts and checks their files, and makes and writes disks.",
     "toruvoはNEC PC-8801/PC-8001のフロッピーディスクイメージ(Disk-BASICのD88ファイル)の中を見るツールです。"
     "ファイルの一覧、表示、取り出し、検査と、ディスクの作成、書き込みができます。"},
    {MSG_HELP_COMMANDS, "help", "Commands", "コマンド"},
    {MSG_HELP_OPTIONS, "help", "Options", "オプション"},
    {MSG_HELP_ENTRY, "help",
     "ENTRY is #N (catalogue row N, from 0) or a file name: NAME.EXT, or as `toruvo ls` shows it, in any case; "
     "view, export, extract -e and rm also take the patterns * and ? (quoted).",
     "ENTRYは#N(一覧のN行目、0から)か、ファイル名(NAME.EXTか`toruvo ls`が表示する名前、大文字小文字は問いません)です。"
     "view、export、extract -e、rmではパターン*と?も使えます(引用符で囲みます)。"},
    {MSG_HELP_EXIT, "help", "Exit status: 0 all well, 1 findings or a failure of the work, 2 a usage error.",
     "終了コード: 0 正常、1 問題の発見または処理の失敗、2 使い方の誤り。"},
    {MSG_HELP_MORE, "help",
     "`toruvo help COMMAND` describes a command, `man toruvo` the whole tool; --lang en|ja sets the language of "
     "the messages.",
     "`toruvo help COMMAND`でコマンドの説明を、`man toruvo`で全体の説明を見られます。"
     "--lang en|jaでメッセージの言語を選べます。"},
    {MSG_HELP_SEE, "help", "`toruvo help {1}` describes it.", "詳しくは `toruvo help {1}` を見てください。"},
    {MSG_HELP_LS, "help", "List the catalogue of each image.", "各イメージのファイル一覧を表示します。"},
    {MSG_HELP_VIEW, "help", "Write the view of one entry (BASIC as its listing).",
     "ファイル1つを表示用に書き出します(BASICはリストにします)。"},
    {MSG_HELP_VIEW_BYTES, "help",
     "On a terminal the text is shown in UTF-8 (anything else as a hex dump); to a pipe or with -o the bytes are the "
     "machine's own, unchanged, for scripts: give --utf8 for the text as the terminal shows it "
     "(toruvo view d.d88 DEMO --utf8 | grep ...).",
     "端末にはテキストをUTF-8で(それ以外は16進ダンプで)表示します。パイプや-oには実機のバイトをそのまま書き出します"
     "(スクリプト向け)。端末に見えるとおりのテキストが欲しいときは--utf8を付けます(toruvo view d.d88 DEMO --utf8 | grep ...)。"},
    {MSG_HELP_EXPORT, "help", "Write one entry's bytes unchanged.", "ファイル1つのバイトをそのまま書き出します。"},
    {MSG_HELP_EXTRACT, "help",
     "Write every file, or those -e names, into a folder as NAME.EXT (several disks: DIR/N/; several images: "
     "DIR/STEM/).",
     "全ファイルか-eで指定したファイルを、NAME.EXTとしてフォルダに書き出します(複数のディスクはDIR/N/へ、"
     "複数のイメージはDIR/STEM/へ)。"},
    {MSG_HELP_CHECK, "help", "Report the health of each disk: FAT copies, chains, clusters.",
     "各ディスクの状態(FATのコピー、チェーン、クラスタ)を調べます。"},
    {MSG_HELP_INFO, "help",
     "Describe each disk: header fields, layout and why, tracks, sectors and irregular sector headers.",
     "各ディスクを詳しく示します: ヘッダの値、レイアウトとその根拠、トラック、セクタ、変則的なセクタヘッダ。"},
    {MSG_HELP_LIST, "help", "List a tokenized BASIC program file (not in an image), or a tape's programs.",
     "イメージの外にある中間コードのBASICプログラムか、テープのプログラムをリストにします。"},
    {MSG_HELP_LIST_BYTES, "help",
     "On a terminal the listing is shown in UTF-8; to a pipe or with -o its bytes are the machine's own, unchanged, "
     "for scripts: give --utf8 for the text as the terminal shows it (toruvo list DEMO.tok --utf8 | grep ...).",
     "端末にはリストをUTF-8で表示します。パイプや-oには実機のバイトをそのまま書き出します(スクリプト向け)。"
     "端末に見えるとおりのテキストが欲しいときは--utf8を付けます(toruvo list DEMO.tok --utf8 | grep ...)。"},
    {MSG_HELP_TOKENIZE, "help", "Tokenize a BASIC program's text as the machine saves it.",
     "BASICプログラムのテキストを、実機が保存するとおりの中間コードにします。"},
    {MSG_HELP_MKDISK, "help", "Make a blank formatted data disk.", "フォーマット済みの空のデータディスクを作ります。"},
    {MSG_HELP_PUT, "help", "Add files to a disk, all or none.",
     "ディスクにファイルを置きます(全部置くか、何も置かないか)。"},
    {MSG_HELP_PUT_TYPES, "help",
     "The type comes from --type, else from the extension of --as or of the "
     "file: .BAS tokenized BASIC (or its text, with --tokenize), .TXT/.ASC ASCII (0x1A end mark added), .BIN "
     "machine language; the disk name is --as or the file name without that extension, in 6+3 form, its case kept. "
     "IMAGE may be a cassette tape (.cmt, .t88; a new one by that name), and a FILE a disk image or a tape, "
     "whose files are put.",
     "種類は--typeで、なければ--asかファイル名の拡張子で決まります: "
     ".BASは中間コードのBASIC(--tokenizeならそのテキスト)、.TXT/.ASCはASCII(終わりに0x1Aを付けます)、.BINは機械語。"
     "ディスク上の名前は--asか、拡張子を除いたファイル名を6+3文字にしたものです(大文字と小文字はそのまま)。"
     "IMAGEはカセットテープ(.cmt、.t88。なければその名前で作ります)でもよく、FILEがディスクイメージかテープなら"
     "そのファイルを置きます。"},
    {MSG_HELP_RM, "help", "Delete files from a disk, all or none.",
     "ディスクからファイルを削除します(全部削除するか、何も削除しないか)。"},
    {MSG_HELP_RENAME, "help", "Rename a file on a disk.", "ディスク上のファイルの名前を変えます。"},
    {MSG_HELP_CONVERT, "help",
     "Write the disks of an image as another kind: D88 or a raw sector image (the kind from OUT's extension, or --to).",
     "イメージのディスクを別の形式で書きます: D88かベタイメージ(形式はOUTの拡張子か--toで決まります)。"},
    {MSG_HELP_SPLIT, "help", "Write each disk of a file of several as its own D88 file, byte for byte.",
     "複数のディスクを持つファイルの各ディスクを、そのままのバイトで1枚ずつD88ファイルにします。"},
    {MSG_HELP_JOIN, "help", "Write the disks of several images one after another into one D88 file.",
     "いくつかのイメージのディスクを順に並べて1つのD88ファイルにします。"},
    {MSG_HELP_SET, "help",
     "Set a disk's write protection, name or media byte, or a file's read-only flag.",
     "ディスクの書込禁止、名前、メディアバイト、またはファイルの読み出し専用フラグを設定します。"},
    {MSG_HELP_HASH, "help",
     "Print each disk's SHA-1, SHA-1 of its sector data alone and CRC-32; group the alternates of one disk.",
     "各ディスクのSHA-1、セクタデータだけのSHA-1、CRC-32を表示し、同じディスクの別ダンプをまとめます。"},
    {MSG_HELP_HELP, "help", "Describe the tool, or a command.", "このツールや、コマンドの説明を表示します。"},
    // The Windows program's own texts (program_format below).
    {MSG_WIN_CAPTION, "win_caption", "Toruvo", nullptr},
    {MSG_WIN_NO_TEXT_EDITOR, "win_no_text_editor", "no text editor has been set", nullptr},
    {MSG_WIN_NO_BINARY_EDITOR, "win_no_binary_editor", "no binary editor has been set", nullptr},
    {MSG_WIN_NO_MEMORY, "win_no_memory", "memory cannot be allocated", nullptr},
    {MSG_WIN_OVERWRITE, "win_overwrite", "the file exists; overwrite it?", nullptr},
    {MSG_WIN_OVERWRITE_CAPTION, "win_overwrite_caption", "overwrite", nullptr},
    {MSG_WIN_SCRATCH_TOO_LONG, "win_scratch_too_long", "the scratch folder's path is too long", nullptr},
    {MSG_WIN_REGISTRY, "win_registry", "registry settings error", nullptr},
    {MSG_WIN_SYSTEM_ERROR, "win_system_error", "system error {1}", nullptr},
    {MSG_WIN_NO_SYSTEM_TEXT, "win_no_system_text", "(the system has no text for this error)", nullptr},
    {MSG_WIN_OPEN_TITLE, "win_open_title", "OpenFile", nullptr},
    {MSG_WIN_OPEN_NAME, "win_open_name", "*.D88", nullptr},
    {MSG_WIN_OPEN_FILTER, "win_open_filter",
     "DiskImage (*.D88)|*.D88|Raw, D77, archive (*.2D;*.2DD;*.2HD;*.1D;*.D77;*.ZIP;*.GZ)|"
     "*.2D;*.2DD;*.2HD;*.1D;*.D77;*.ZIP;*.GZ|Tape (*.CMT;*.T88)|*.CMT;*.T88|All Files (*.*)|*.*|",
     nullptr},
    {MSG_WIN_EXPORT_TITLE, "win_export_title", "Export File", nullptr},
    {MSG_WIN_EXPORT_FILTER, "win_export_filter", "All Files||", nullptr},
    {MSG_WIN_TEXT_EDITOR_TITLE, "win_text_editor_title", "select text editor", nullptr},
    {MSG_WIN_BINARY_EDITOR_TITLE, "win_binary_editor_title", "select binary editor", nullptr},
    {MSG_WIN_EDITOR_NAME, "win_editor_name", "*.exe", nullptr},
    {MSG_WIN_EDITOR_FILTER, "win_editor_filter", "Application (*.exe)|*.EXE|All Files (*.*)|*.*|", nullptr},
    {MSG_WIN_COLUMN_NAME, "win_column_name", "Filename", nullptr},
    {MSG_WIN_COLUMN_ATTR, "win_column_attr", "Attr", nullptr},
    {MSG_WIN_COLUMN_SIZE, "win_column_size", "Size", nullptr},
    {MSG_WIN_COLUMN_ADDR, "win_column_addr", "Addr", nullptr},
    {MSG_WIN_LIST_FONT, "win_list_font", "MS Gothic", nullptr},
    {MSG_WIN_DISK_ITEM, "win_disk_item", "{1}: {2}, {3}{[ ({4})]}", "{1}: {2}, {3}{[ ({4})]}"},
    {MSG_WIN_NO_NAME, "win_no_name", "no name", nullptr},
    {MSG_WIN_TAPE_CMT, "win_tape_cmt", "Cassette tape (CMT)", nullptr},
    {MSG_WIN_TAPE_T88, "win_tape_t88", "Cassette tape (T88)", nullptr},
    {MSG_WIN_MENU_VIEW_BINARY, "win_menu_view_binary", "View(Binary)", nullptr},
    {MSG_WIN_MENU_VIEW_TEXT, "win_menu_view_text", "View(Text)", nullptr},
    {MSG_WIN_MENU_RENAME, "win_menu_rename", "Rename", nullptr},
    {MSG_WIN_MENU_DELETE, "win_menu_delete", "Delete", nullptr},
    {MSG_WIN_MENU_EXPORT, "win_menu_export", "Export", nullptr},
    {MSG_WIN_MENU_CLOSE, "win_menu_close", "Close", nullptr},
};

// Runs in the compiler only, for the static_assert that follows. If two neighbouring rows were
// swapped, say 5 and 6, the row at index 5 would hold id 6, the comparison would fail and the
// build would stop, instead of two messages showing each other's text at run time.
constexpr bool rows_in_order() {
  // The bound comes from the array itself, so an added row is checked without a change here. It
  // also means that this loop cannot notice rows left off the end of the table; the count is
  // compared separately.
  for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i)
    if (kRows[i].id != i) return false;
  // Reached only when each row's id equals its index, which is what lets row_of() do without a
  // search.
  return true;
}
// Insert a new message at the same place in the enum and in kRows. A row added at the end for an
// id in the middle of the enum stops the build here.
static_assert(rows_in_order(), "one row per message, in the order of MsgId");
// The order check alone would pass a table whose last rows are absent. Together the two checks
// make every id below MSG_COUNT a valid index into kRows, which row_of() relies on for its only
// bounds test.
static_assert(sizeof kRows / sizeof kRows[0] == MSG_COUNT, "every message has its row");

// Returns a pointer into the constant table, or nullptr for a number at or above MSG_COUNT. The
// callers, msg_code() and msg_text(), each test for nullptr and give a substitute, so an unknown
// number still yields something printable.
const MsgRow* row_of(uint16_t id) { return id < MSG_COUNT ? &kRows[id] : nullptr; }

// Appends the number in decimal with a comma between groups of three digits, whatever the locale
// of the process. 1234567 becomes "1,234,567", 688 stays "688" and 0 gives "0". What the string
// already holds is kept, since fill() builds the message piece by piece.
void put_grouped(std::string& out, uint64_t v) {
  // The value is unsigned, so the string holds digits alone. A minus sign would be counted as a
  // digit and put the commas in the wrong place.
  const std::string digits = std::to_string(v);
  for (size_t i = 0; i < digits.size(); ++i) {
    // The digits still to come, this one included, number size - i; a comma goes in front when
    // they make whole groups. For the seven digits of 1234567 that is at i = 1 (six left) and i =
    // 4 (three left). The test for i != 0 keeps 688 from turning into ",688", as three digits are
    // left at its very start.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
}

// Appends one detail in the form its mark asks for. The kind of the detail is decided first: texts
// and disk names ignore the form, and only numbers go on to the chain of forms. The language
// matters for the form "sys" alone, whose words come from the system's error texts.
void put_arg(std::string& out, const MsgArg& a, const std::string& form, MsgLang lang) {
  // A text goes in byte for byte and is not scanned again for marks, because fill() reads the
  // table's text and never its own output. A file called "{2}.D88" therefore appears under that
  // name and is not replaced by the second detail.
  if (a.kind == MSG_ARG_TEXT) {
    // A null text adds nothing, but the detail still counts as given: fill() looks at the number
    // of details only, so an optional part that names this one is kept, with a gap where the text
    // would stand.
    if (a.text) out += a.text;
    // Leaves before the forms, which all read the numeric value and would print that in place of
    // the text.
    return;
  }
  // A disk name holds the machine's own character codes rather than UTF-8, so it has a kind of its
  // own: it must be converted before it joins a UTF-8 message.
  if (a.kind == MSG_ARG_DISK_NAME) {
    // Control codes as '_', as a file name is shown: a name never drives a terminal.
    if (a.text) {
      // A private copy, since the loop below overwrites characters and the detail's text belongs
      // to the caller.
      std::string name(a.text);
      // The cast to unsigned char in the test matters where plain char is signed. A byte such as
      // 0xB1 would there be -79, so less than 0x20, and each character from 0x80 up would turn
      // into '_'. 0x7F (DEL) lies outside the range below 0x20 and needs its own comparison.
      for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
      // The conversion comes after the replacement because the test above looks at single bytes in
      // the machine's codes. The length is passed along with the pointer, and the replacement
      // changes no length: one byte becomes one byte.
      pc88_to_utf8(name.data(), name.size(), out);
    }
    // A disk name is finished here even when its pointer is null; it then adds nothing, as a null
    // text does.
    return;
  }
  // Shared by the hexadecimal forms and the system error text. The numbers need a few bytes of it;
  // the size is there for the error text, whose length is not known beforehand.
  char buf[512];
  // From here the detail is a number and the form is compared as a whole string, so only the exact
  // spellings below have an effect. For a value of 1234 the mark {1:,} gives "1,234" and {1} gives
  // "1234".
  if (form == ",") {
    put_grouped(out, a.num);
  } else if (form == "02X" || form == "04X") {
    // The cast gives the variadic call the unsigned int that %X reads; passing a wider type there
    // would be undefined. The width is a minimum and cuts nothing: 0x1A in the form 02X is "1A", 5
    // is "05", and 0x123 comes out as "123". The "0x" in front is written in the table's text.
    std::snprintf(buf, sizeof buf, form == "02X" ? "%02X" : "%04X", static_cast<unsigned>(a.num));
    out += buf;
  } else if (form == "c") {
    // Adds the value as a single byte with no conversion, so it suits ASCII characters only: a
    // value from 0x80 up would not be UTF-8 by itself. MSG_NAME_BAD_BYTE shows its value in
    // hexadecimal instead.
    out += static_cast<char>(a.num);
  } else if (form == "s") {
    // Prints the plural ending and not the number, so the table names the detail twice: "{2}
    // disk{2:s}" gives "1 disk", "2 disks" and also "0 disks". The Japanese texts have no such
    // ending and leave the second mark out.
    if (a.num != 1) out += 's';
  } else if (form == "ies") {
    // The whole ending of a word in -y: "entr{2:ies}" becomes "entry" for 1 and "entries" for 0, 2
    // and up. As the singular has letters of its own here, both cases print something, unlike the
    // form "s".
    out += a.num == 1 ? "y" : "ies";
  } else if (form == "sys") {
    // The number is a system error code and the message shows its words. This is the one form that
    // depends on the language, which is why fill() passes the language down, through its call for
    // an optional part as well.
    system_error_text(static_cast<int>(a.num), lang, buf, sizeof buf);
    out += buf;
  } else {
    // Plain decimal, for a mark without a form and equally for a form that none of the tests above
    // knows. A misspelt form in the table is therefore not reported; it shows as an ungrouped
    // decimal number, so compare a new row's forms with this chain.
    out += std::to_string(a.num);
  }
}

// Puts the details into a text of the table. Returns false when a {N} names a detail the
// message does not have (an optional part {[ ... ]} is then left out).
bool fill(const Message& m, const char* t, size_t n, std::string& out, MsgLang lang) {
  // Turns false at the first missing detail and stays so. Only the call for an optional part uses
  // the result; msg_text() ignores it, so outside such a part a missing detail leaves a gap and
  // the rest of the text is still shown.
  bool whole = true;
  // Goes byte by byte although the texts may be Japanese. Every byte of a multi-byte UTF-8
  // character is 0x80 or higher, so none can be taken for '{', and copying the bytes in order
  // keeps the characters whole. Some branches below move i forward themselves and count on the ++i
  // here for the last step.
  for (size_t i = 0; i < n; ++i) {
    // The length is tested before the next character is read, since n may end inside a longer
    // text: for an optional part, t points into the table's string and n stops before its "]}".
    if (t[i] == '{' && i + 1 < n && t[i + 1] == '[') {
      // Finds the first "]}" after the opening, so optional parts cannot be nested: an inner one
      // would end the outer. The search runs on to the terminating NUL of the table's string and
      // not to n, so the text passed in must be NUL-terminated somewhere after the range.
      const char* end = std::strstr(t + i, "]}");
      // The length between the brackets. For "{[ ({1})]}" starting at i = 0, "]}" is found at 8
      // and the length is 8 - 2 = 6, the text " ({1})". Without a closing "]}" the rest of the
      // range counts as the optional part.
      const size_t len = end ? static_cast<size_t>(end - (t + i + 2)) : n - i - 2;
      // The part is built in a string of its own because a missing detail may turn up after some
      // of it has been written. Writing straight to out would leave an open parenthesis or a stray
      // space behind.
      std::string part;
      // The same function handles the inside, so marks and forms work there as elsewhere. "cannot
      // open the file{[ ({1:sys})]}" with no detail gives "cannot open the file"; with an error
      // code the words follow in parentheses. A dropped part does not make the surrounding text
      // incomplete, so whole is left as it is.
      if (fill(m, t + i + 2, len, part, lang)) out += part;
      // Skips "{[", the part and the ']'; the loop's own step then passes the '}'. In the example
      // with a length of 6, i goes from 0 to 9, the index of '}', and the scan resumes at 10.
      i += 2 + len + 1;
      continue;
    }
    // A detail is named by one digit from 1 to 9. Any other brace, such as "{0}" or "{x}", is no
    // mark and is copied as ordinary text.
    if (t[i] == '{' && i + 1 < n && t[i + 1] >= '1' && t[i + 1] <= '9') {
      // Searches a copy limited to the range, so that a '}' beyond n is not taken. The result
      // counts from the '{': it is 2 for "{1}" and 6 for "{1:02X}".
      const size_t close = std::string(t + i, n - i).find('}');
      if (close != std::string::npos) {
        // Marks count from 1 and the array of details from 0, so {1} reads arg[0] and {3} reads
        // arg[2].
        const unsigned k = static_cast<unsigned>(t[i + 1] - '1');
        // The form lies between ':' and '}'. In "{1:02X}" close is 6, so it starts at offset 3 and
        // has 6 - 3 = 3 characters, "02X". In "{1}" close is 2 and the form is empty. The test
        // close > 2 comes first and also keeps close - 3 from wrapping around.
        const std::string form = close > 2 && t[i + 2] == ':' ? std::string(t + i + 3, close - 3) : "";
        // Tests the number of details given, so entries of arg that make_message() did not fill
        // are never read. A detail beyond the count prints nothing and marks the text as
        // incomplete.
        if (k < m.argc)
          put_arg(out, m.arg[k], form, lang);
        else
          whole = false;
        // Lands on the '}', which the loop's step then passes. This happens for a missing detail
        // as well, so a reader never sees a raw mark that has its closing brace.
        i += close;
        continue;
      }
    }
    // Ordinary text, and also a '{' that starts no complete mark, as one without a '}' in the
    // range: it is copied as it stands and the scan goes on with the next character.
    out += t[i];
  }
  // True for a text without marks too, so an optional part made of plain words is always kept.
  return whole;
}

}  // namespace

// Packs a message number and its details for the functions that show it; no text is made until one
// of them is called. The order of args is the numbering of the marks: the first becomes {1}. For
// messages in program_format() it is also the order in which the numbers fill the printf format.
Message make_message(uint16_t id, std::initializer_list<MsgArg> args, const Message* cause) {
  Message m;
  m.id = id;
  // Details beyond kMsgMaxArgs are dropped without a report, and a mark that names one then prints
  // nothing. The table uses marks up to {6}, in the loss messages of convert, so the limit may not
  // fall below six. The loop appends at argc and so needs a new Message to start with a count of
  // 0.
  for (const MsgArg& a : args)
    if (m.argc < kMsgMaxArgs) m.arg[m.argc++] = a;
  // Only the pointer is stored. The cause has to stay alive for as long as the returned message
  // may be shown, because program_texts() follows it.
  m.cause = cause;
  return m;
}

// Keeps the first message reported so that it can be shown after the reporter has returned. Its
// parameters fit use as a callback: the object travels as ctx. What is stored must not point into
// the reporter's memory, so after the copy everything that is a pointer is taken out.
void HeldMessage::hold(void* ctx, const Message& m) {
  // ctx must be the address of a HeldMessage. The cast cannot check that, so whoever hands over
  // this function must hand over the matching object with it.
  auto* h = static_cast<HeldMessage*>(ctx);
  // Later messages are ignored: the first reported is the one that stays, and a failure that
  // follows from it does not replace it.
  if (h->held) return;
  // Copies the message with its details, so the numbers no longer depend on the reporter's object.
  // The pointers in it are copied as pointers, and the next steps deal with those.
  h->m = m;
  // The cause may be a local variable of the reporter, gone by the time the message is shown.
  // Without this line program_texts() could follow a pointer to a dead object.
  h->m.cause = nullptr;
  // Each detail that is not a number holds a pointer to somebody else's text and is replaced by
  // the number 0. The count stays the same, so the others keep their places: for a text and the
  // numbers 12 and 7, the marks {2} and {3} still give 12 and 7, while {1} prints 0.
  for (unsigned i = 0; i < h->m.argc; ++i)
    if (h->m.arg[i].kind != MSG_ARG_NUM) h->m.arg[i] = MsgArg(0);
  // Set last, when the copy is complete. From now on the early return above protects the stored
  // message from being overwritten.
  h->held = true;
}

// Writes the words for system error e into buf, which the caller owns and whose size is cap. For
// Japanese the host's Japanese text is tried first; if that call reports that it has none, the
// general text is used, so a Japanese message may carry the system's own wording. For any other
// language the first call is not made at all.
void system_error_text(int e, MsgLang lang, char* buf, size_t cap) {
  if (lang == MSG_JA && host_error_text_ja(e, buf, cap)) return;
  host_error_text(e, buf, cap);
}

// Gives the identifier for scripts, the same in every language. The result is never null and is a
// literal, so callers may keep the pointer. A number outside the table gives "unknown".
const char* msg_code(uint16_t id) {
  const MsgRow* r = row_of(id);
  return r ? r->code : "unknown";
}

// Makes the full UTF-8 text of a message from one of three sources: a fixed phrase for an unknown
// number, the Windows program's Shift-JIS text for Japanese rows that have none of their own, and
// otherwise the table's text filled in by fill(). The cause is not included; only program_texts()
// shows that.
std::string msg_text(const Message& m, MsgLang lang) {
  const MsgRow* r = row_of(m.id);
  std::string out;
  // A number without a row still identifies itself: 9999, if it lies past the table, gives
  // "message 9999". This comes before anything that reads the row.
  if (!r) return "message " + std::to_string(m.id);
  // Only Japanese can take this branch, and that prevents endless recursion: program_text() calls
  // back into msg_text() for a message without a format of its own, but always with MSG_EN, which
  // goes straight to the table.
  if (lang == MSG_JA && !r->ja) {
    // Holds the Shift-JIS text before conversion. program_text() cuts what does not fit, so a new
    // program text has to stay below 512 bytes with its numbers filled in.
    char sjis[512];
    const size_t n = program_text(m, sjis, sizeof sjis);
    // The length that program_text() returns leaves out the terminating NUL, so none ends up in
    // the string.
    sjis_to_utf8(sjis, n, out);
    // Some program texts leave out details that the English text gives. For dialect 7,
    // MSG_OS_TYPE_ERROR has only "OS_TYPEエラー" there, and the addition makes it "OS_TYPEエラー:
    // Disk-BASICの種類7は不明です". The detail text is UTF-8 already, so it is appended after the
    // conversion and must not pass through it.
    if (r->ja_detail) {
      out += ": ";
      fill(m, r->ja_detail, std::strlen(r->ja_detail), out, lang);
    }
    return out;
  }
  // For Japanese the row's text is known to be present here, since the branch above has returned
  // for a null one. Any language value other than MSG_JA gets English.
  const char* t = lang == MSG_JA ? r->ja : r->en;
  // The result is ignored on purpose of the format: a mark whose detail was not given is simply
  // left out, and the message is shown with what it has.
  fill(m, t, std::strlen(t), out, lang);
  return out;
}

namespace {

// Reads detail k, counted from 0, as a number for a printf format. It gives 0 when there is no
// such detail or when it is a text, so program_text() can ask for three numbers from any message
// without knowing how many it carries.
unsigned num(const Message& m, unsigned k) {
  // The count is tested before the kind, so an entry that was not filled is not looked at. The
  // value is narrowed to unsigned int because the formats use %u, %x and %d, which read an
  // argument of that size.
  return k < m.argc && m.arg[k].kind == MSG_ARG_NUM ? static_cast<unsigned>(m.arg[k].num) : 0;
}

// The Windows program's own texts (Shift-JIS), printf formats over the numbers in order.
const char* program_format(uint16_t id) {
  // Each string here is used as a printf format with three integer arguments. A new one may use at
  // most three integer conversions, no %s, and must write a literal percent sign as %%. The
  // Shift-JIS characters are given as byte escapes because this source is UTF-8; plain Japanese
  // literals would put the wrong bytes into the program's windows.
  switch (id) {
    // These three share one program text. The reasons that set them apart, a system error, a given
    // reason or a folder, have wording of their own only in the table, which msg_text() uses.
    case MSG_CANNOT_OPEN:
    case MSG_CANNOT_OPEN_WHY:
    case MSG_CANNOT_OPEN_FOLDER: return kMsgCannotOpen;
    case MSG_BAD_FORMAT: return kMsgBadFormat;
    // Takes the details in the order 1, 2, 3: cluster, track, sector. For 5, 10 and 3 it gives
    // "CL=5 TR=10 R=3", while the English row, which names its details by number, turns the same
    // three into "sector 3 of track 10 missing (cluster 5)". Changing the order of the details at
    // a caller would alter both.
    case MSG_SECTOR_NOT_FOUND: return "read_cl(): Sector not found CL=%u TR=%u R=%u";
    // Has no conversions, so the numbers that program_text() passes are ignored, which printf
    // permits. For Japanese readers the row's ja_detail adds the track, sector and cluster after
    // it.
    case MSG_FILE_READ_ERROR: return "File Read error";
    // ｸﾗｽﾀ番号が領域外です CL=%02x
    case MSG_CLUSTER_OUT_OF_RANGE: return "\xb8\xd7\xbd\xc0\x94\xd4\x8d\x86\x82\xaa\x97\xcc\x88\xe6\x8aO\x82\xc5\x82\xb7 CL=%02x";
    case MSG_IPL_UNREADABLE: return "IPL\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1";  // IPLが読めません
    case MSG_FAT_UNREADABLE:  // FATが読み込めません
      return "FAT\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
    // The literal is split between \x83 and b because a hexadecimal escape takes every hex digit
    // that follows: "\x83b" would be read as one escape, too large for a char. The second byte of
    // a Shift-JIS character is often an ASCII letter, so a split is needed wherever that letter is
    // A to F or a to f.
    case MSG_NOT_DISK_BASIC:  // Disk-BASICフォーマットではありません
      return "Disk-BASIC\x83t\x83H\x81[\x83}\x83" "b\x83g\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
    // Does not name the dialect; the row's ja_detail supplies the number when msg_text() makes the
    // Japanese message, but program_text() alone gives just these words.
    case MSG_OS_TYPE_ERROR: return "OS_TYPE\x83G\x83\x89\x81[";  // OS_TYPEエラー
    // Shows the cluster in hexadecimal with at least two digits, so cluster 10 appears as "CL=0a".
    // The table's English text writes the same cluster as decimal 10; take care when comparing the
    // two outputs.
    case MSG_CHAIN_LOOPS: return "read_chain(): Cluster chain loops CL=%02x";
    case MSG_CHAIN_TOO_LONG: return "read_chain(): Chain longer than its file CL=%02x";
    // The Windows program's own texts.
    case MSG_WIN_CAPTION: return "Toruvo";
    case MSG_WIN_NO_TEXT_EDITOR:  // テキストエディタが設定されていません
      return "\x83" "e\x83L\x83X\x83g\x83G\x83" "f\x83" "B\x83^\x82\xaa\x90\xdd\x92\xe8\x82\xb3\x82\xea"
             "\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1";
    case MSG_WIN_NO_BINARY_EDITOR:  // バイナリエディタが設定されていません
      return "\x83o\x83" "C\x83i\x83\x8a\x83G\x83" "f\x83" "B\x83^\x82\xaa\x90\xdd\x92\xe8\x82\xb3\x82\xea"
             "\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1";
    case MSG_WIN_NO_MEMORY:  // メモリ確保できません
      return "\x83\x81\x83\x82\x83\x8a\x8am\x95\xdb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
    case MSG_WIN_OVERWRITE:  // ファイルが存在しています。上書きしますか？
      return "\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7"
             "\x81" "B\x8f\xe3\x8f\x91\x82\xab\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81H";
    // The split before F follows the rule for hexadecimal escapes: joined, \x94F would be read as
    // a single escape. The m after \x8a is no hex digit and can stay in the same literal.
    case MSG_WIN_OVERWRITE_CAPTION: return "\x8f\xe3\x8f\x91\x8am\x94" "F";  // 上書確認
    case MSG_WIN_SCRATCH_TOO_LONG:  // 作業フォルダのパスが長すぎます
      return "\x8d\xec\x8b\xc6\x83t\x83H\x83\x8b\x83_\x82\xcc\x83p\x83X\x82\xaa\x92\xb7\x82\xb7\x82\xac"
             "\x82\xdc\x82\xb7";
    case MSG_WIN_REGISTRY:  // レジストリの設定エラー
      return "\x83\x8c\x83W\x83X\x83g\x83\x8a\x82\xcc\x90\xdd\x92\xe8\x83G\x83\x89\x81[";
    // Two conversions read two details, though the table's text names only {1}. The caller has to
    // give the error code twice: 33 and 33 come out as "ErrNo=33($21)". With a single detail num()
    // supplies 0 for the second, and the part in parentheses reads "$0".
    case MSG_WIN_SYSTEM_ERROR: return "ErrNo=%d($%x)";
    case MSG_WIN_NO_SYSTEM_TEXT: return "(the system has no text for this error)";
    case MSG_WIN_OPEN_TITLE: return "OpenFile";
    case MSG_WIN_OPEN_NAME: return "*.D88";
    // The list alternates a label and its patterns, separated by '|', and ends with one. The
    // English row in kRows holds the same string, so a new kind of file has to be added in both
    // places, and in the label as well as in the patterns.
    case MSG_WIN_OPEN_FILTER:
      return "DiskImage (*.D88)|*.D88|Raw, D77, archive (*.2D;*.2DD;*.2HD;*.1D;*.D77;*.ZIP;*.GZ)|"
             "*.2D;*.2DD;*.2HD;*.1D;*.D77;*.ZIP;*.GZ|Tape (*.CMT;*.T88)|*.CMT;*.T88|All Files (*.*)|*.*|";
    case MSG_WIN_EXPORT_TITLE: return "Export File";
    case MSG_WIN_EXPORT_FILTER: return "All Files||";
    // Half-width katakana take one byte each and the two kanji at the end two bytes each: 9 + 4 =
    // 13 bytes. The voiced mark is a character of its own, \xde after \xc3.
    case MSG_WIN_TEXT_EDITOR_TITLE: return "\xc3\xb7\xbd\xc4\xb4\xc3\xde\xa8\xc0\x91I\x91\xf0";  // ﾃｷｽﾄｴﾃﾞｨﾀ選択
    case MSG_WIN_BINARY_EDITOR_TITLE: return "\xca\xde\xb2\xc5\xd8\xb4\xc3\xde\xa8\xc0\x91I\x91\xf0";  // ﾊﾞｲﾅﾘｴﾃﾞｨﾀ選択
    case MSG_WIN_EDITOR_NAME: return "*.exe";
    case MSG_WIN_EDITOR_FILTER: return "Application (*.exe)|*.EXE|All Files (*.*)|*.*|";
    case MSG_WIN_COLUMN_NAME: return "Filename";
    case MSG_WIN_COLUMN_ATTR: return "Attr";
    case MSG_WIN_COLUMN_SIZE: return "Size";
    case MSG_WIN_COLUMN_ADDR: return "Addr";
    // A font name and not words for the reader: it must match the Japanese name of the Windows
    // font exactly, with its two full-width letters and the ordinary space after them. The English
    // row has the font's other name, "MS Gothic".
    case MSG_WIN_LIST_FONT: return "\x82l\x82r \x83S\x83V\x83" "b\x83N";  // ＭＳ ゴシック
    case MSG_WIN_NO_NAME: return "no name";
    case MSG_WIN_TAPE_CMT: return "Cassette tape (CMT)";
    case MSG_WIN_TAPE_T88: return "Cassette tape (T88)";
    case MSG_WIN_MENU_VIEW_BINARY: return "View(Binary)";
    case MSG_WIN_MENU_VIEW_TEXT: return "View(Text)";
    case MSG_WIN_MENU_RENAME: return "Rename";
    case MSG_WIN_MENU_DELETE: return "Delete";
    case MSG_WIN_MENU_EXPORT: return "Export";
    case MSG_WIN_MENU_CLOSE: return "Close";
    // A null result is the sign that the Windows program has no text of its own for the message.
    // program_shows() reports it and program_text() answers it with the English text.
    // MSG_WIN_DISK_ITEM ends up here too: its details include more than numbers, and its row has a
    // Japanese text.
    default: return nullptr;
  }
}

}  // namespace

// Tells whether the message has a text in program_format(). program_texts() uses it to decide
// whether a cause is worth showing; the main message needs no such test, as program_text() has a
// fallback for it.
bool program_shows(uint16_t id) { return program_format(id) != nullptr; }

// Writes the Windows program's text of a message into the caller's buffer and returns its length
// without the NUL. A text too long is cut to cap - 1 bytes. A message without a program text is
// written in English instead, so a caller with room in its buffer gets words for any message.
size_t program_text(const Message& m, char* out, size_t cap) {
  // With no room at all nothing is written, not even a NUL. It also keeps cap - 1 in the last line
  // from wrapping around to a huge length.
  if (cap == 0) return 0;
  const char* f = program_format(m.id);
  // Signed, because snprintf reports a failure as a negative number, which the check further down
  // has to be able to see.
  int n;
  // The English text goes in as an argument of "%s" and not as the format: it may contain a file
  // name with a percent sign, which printf would otherwise take for a conversion. Asking for
  // MSG_EN keeps msg_text() from calling back here. The temporary string lives until the end of
  // the statement, so its c_str() is valid during the call.
  if (!f) {
    n = std::snprintf(out, cap, "%s", msg_text(m, MSG_EN).c_str());
  } else {
    // The formats take at most three numbers; the details fill them in order.
    n = std::snprintf(out, cap, f, num(m, 0), num(m, 1), num(m, 2));
  }
  // A failed snprintf counts as an empty text. Without this step the cast below would turn -1 into
  // the largest size_t, and the function would return cap - 1 for a text that was not written.
  if (n < 0) n = 0;
  // snprintf returns the length the whole text would have had, not what was stored. For cap = 512
  // a text of 600 bytes gives 600, though only 511 bytes and the NUL are in the buffer, so the
  // result is limited to 511. A text of exactly 512 bytes is cut as well, since the NUL needs a
  // place.
  return static_cast<size_t>(n) < cap ? static_cast<size_t>(n) : cap - 1;
}

// Hands the texts of one report to each(), the cause first and then the message itself, so each()
// is called once or twice. Only the direct cause is considered; a cause of that cause is not
// followed. ctx is passed through untouched.
void program_texts(const Message& m, void (*each)(void* ctx, const char* sjis), void* ctx) {
  // One buffer serves both texts and ends with this function. The pointer that each() receives is
  // valid only during its call: a callback that wants to keep the text must copy it, or it will
  // find the second text in place of the first.
  char text[512];
  // A cause is shown only when the program has its own text for it. With MSG_SECTOR_NOT_FOUND as
  // the cause there are two calls; with MSG_FILE_TOO_SHORT, which has no case in program_format(),
  // the cause is skipped and just the message is shown.
  if (m.cause && program_shows(m.cause->id)) {
    program_text(*m.cause, text, sizeof text);
    each(ctx, text);
  }
  // Not subject to program_shows(): the message itself always reaches each(), in English if it has
  // no program text, so a report never passes in silence.
  program_text(m, text, sizeof text);
  each(ctx, text);
}
