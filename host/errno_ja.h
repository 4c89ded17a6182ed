// Japanese texts of the errors of a POSIX C library (errno), for the hosts that report
// errno numbers: POSIX systems and the web page's host layer. The system gives them in
// English only unless its own translations are installed, which a small system has not.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>

// Fills buf with the Japanese text of errno value e; false when the table has none.
inline bool errno_text_ja(int e, char* buf, size_t cap) {
  struct Row {
    int e;
    const char* text;
  };
  static const Row kRows[] = {
      {EPERM, "許可されていない操作です"},
      {ENOENT, "そのようなファイルやフォルダはありません"},
      {EIO, "入出力エラーです"},
      {ENXIO, "そのようなデバイスやアドレスはありません"},
      {EBADF, "ファイル記述子が不正です"},
      {EAGAIN, "今は使えません。やり直してください"},
      {ENOMEM, "メモリが足りません"},
      {EACCES, "アクセスが拒否されました"},
      {EBUSY, "使用中です"},
      {EEXIST, "ファイルがすでにあります"},
      {EXDEV, "別のファイルシステムへは移せません"},
      {ENODEV, "そのようなデバイスはありません"},
      {ENOTDIR, "フォルダではありません"},
      {EISDIR, "フォルダです"},
      {EINVAL, "引数が不正です"},
      {ENFILE, "システムで開いているファイルが多すぎます"},
      {EMFILE, "開いているファイルが多すぎます"},
      {ETXTBSY, "実行中のファイルです"},
      {EFBIG, "ファイルが大きすぎます"},
      {ENOSPC, "デバイスに空きがありません"},
      {ESPIPE, "シークできません"},
      {EROFS, "読み出し専用のファイルシステムです"},
      {EMLINK, "リンクが多すぎます"},
      {EPIPE, "パイプが閉じられています"},
      {ENAMETOOLONG, "名前が長すぎます"},
      {ELOOP, "シンボリックリンクの段数が多すぎます"},
      {EOVERFLOW, "値が大きすぎます"},
#ifdef EDQUOT
      {EDQUOT, "ディスクの割り当て量を超えました"},
#endif
  };
  if (cap == 0) return false;
  for (const Row& r : kRows)
    if (r.e == e) {
      std::snprintf(buf, cap, "%s", r.text);
      return true;
    }
  return false;
}
