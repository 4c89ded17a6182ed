// Emscripten library: what the program writes to a file descriptor (standard output and
// error) goes to the binding's buffers, byte for byte (web/binding.cpp), not to the console.
mergeInto(LibraryManager.library, {
  fd_write: function (fd, iov, iovcnt, pnum) {
    var num = 0;
    for (var i = 0; i < iovcnt; i++) {
      var ptr = HEAP32[(iov + i * 8) >> 2];
      var len = HEAP32[(iov + i * 8 + 4) >> 2];
      Module["_web_keep_output"](fd, ptr, len);
      num += len;
    }
    HEAP32[pnum >> 2] = num;
    return 0;
  },
});
