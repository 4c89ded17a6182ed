// Messages as the front ends show them, and the library's own messages as data.
//
// The core and the library report a `Message` (host/message.h) through a sink; a front end
// turns it into text from the one table of messages (msg_text) in the language it shows:
// message_lines gives the lines a person reads, the same for the command-line tool (after
// its "toruvo: " prefix) and the web page. A message kept for later is a MessageRecord,
// which owns its details and its cause; MessageLog is a sink that keeps them.
//
// What the library says about files, folders and the names a user typed (a file that
// exists, a name that matches nothing) goes to the front end's tool sink (set_tool_sink),
// one for the whole program: the command-line tool prints it, the page keeps it.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/message.h"

// The language of the texts: the tool's --lang or locale, the page's browser language.
MsgLang say_lang();
void set_say_lang(MsgLang lang);

// The text of a message of the table in the current language, without its cause.
std::string say_text(uint16_t id, std::initializer_list<MsgArg> args = {});

// The lines a person reads for m in lang, without any prefix: its text and, in English, its
// cause after a colon ("FAT unreadable: sector 14 of track 37 missing (cluster 75)"); in
// Japanese a message of the Windows program keeps that program's text, with the cause's
// text on a line before it when the program shows the cause (as its boxes come) and any
// other cause after a colon ("フォーマットが不正です: ヘッダのサイズ(348,848)が..."); the
// details its text lacks follow it (msg_text). Each line is one line whatever a path
// or a name in it holds: line breaks as spaces, any other control code (C0, DEL, and C1 in
// UTF-8) as '_', so that a message never drives a terminal.
std::vector<std::string> message_lines(const Message& m, MsgLang lang);

// A message kept: its name, its details (texts copied) and its cause.
struct MessageRecord {
  uint16_t id = 0;
  std::vector<MsgArgKind> kinds;
  std::vector<uint64_t> nums;
  std::vector<std::string> texts;
  std::shared_ptr<MessageRecord> cause;
};
MessageRecord message_record(const Message& m);
// The lines of a kept message (message_lines).
std::vector<std::string> record_lines(const MessageRecord& r, MsgLang lang);
// The message's stable code (msg_code).
const char* record_code(const MessageRecord& r);

// A sink that keeps every message reported through it, in order.
struct MessageLog {
  std::vector<MessageRecord> list;
  MessageSink sink();
};

// Where the library's own messages go (nothing until a front end sets it).
void set_tool_sink(MessageSink sink);
void tool_say(const Message& m);
// A kept message told again.
void tool_say(const MessageRecord& r);
void tool_say(uint16_t id, std::initializer_list<MsgArg> args = {}, const Message* cause = nullptr);
// From now on this thread's tool messages are kept in *log instead (nullptr: to the sink
// again): a step whose faults are not told (an index made again anyway).
void tool_hold(MessageLog* log);
