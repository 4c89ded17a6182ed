/*
 * Turns messages into lines of text and into records, and routes what the tool itself says. A
 * Message only points at its texts and cause, so message_record copies them deeply for keeping,
 * and rebuild makes a Message from the record again. tool_say hands a message to the calling
 * thread's log if one is held, else to the common sink.
 */
#include "lib/say.h"

namespace {

MsgLang g_lang = MSG_EN;
MessageSink g_tool{nullptr, nullptr};
// Per thread, so holding messages in one thread leaves the others reporting to g_tool.
thread_local MessageLog* t_hold = nullptr;

void keep(void* ctx, const Message& m) { static_cast<MessageLog*>(ctx)->list.push_back(message_record(m)); }

// The message a record holds, its texts pointing into the record; causes in `chain`.
Message rebuild(const MessageRecord& r, std::vector<Message>& chain, size_t at) {
  Message m;
  m.id = r.id;
  m.argc = static_cast<uint8_t>(r.kinds.size());
  for (size_t i = 0; i < r.kinds.size() && i < kMsgMaxArgs; ++i) {
    m.arg[i].kind = r.kinds[i];
    m.arg[i].num = r.nums[i];
    // Borrowed from the record, which must outlive the Message.
    m.arg[i].text = r.kinds[i] == MSG_ARG_NUM ? nullptr : r.texts[i].c_str();
  }
  // m.cause points into chain, so the vector must have its full size beforehand and not grow: a
  // message with a cause that has a cause needs three slots.
  if (r.cause && at + 1 < chain.size()) {
    chain[at + 1] = rebuild(*r.cause, chain, at + 1);
    m.cause = &chain[at + 1];
  }
  return m;
}

}  // namespace

MsgLang say_lang() { return g_lang; }
void set_say_lang(MsgLang lang) { g_lang = lang; }

std::string say_text(uint16_t id, std::initializer_list<MsgArg> args) {
  return msg_text(make_message(id, args), g_lang);
}

std::vector<std::string> message_lines(const Message& m, MsgLang lang) {
  std::vector<std::string> lines;
  std::string text = msg_text(m, lang);
  // In Japanese a cause that the Windows program shows is a line of its own before the
  // message, as the program's boxes come; any other cause follows the text, as in English.
  if (m.cause) {
    if (lang == MSG_JA && program_shows(m.id) && program_shows(m.cause->id))
      lines.push_back(msg_text(*m.cause, lang));
    else
      text += ": " + msg_text(*m.cause, lang);
  }
  lines.push_back(text);
  for (std::string& l : lines) {
    std::string clean;
    clean.reserve(l.size());
    for (size_t i = 0; i < l.size(); ++i) {
      const auto b = static_cast<unsigned char>(l[i]);
      if (b == '\r' || b == '\n') {
        clean += ' ';
      } else if (b < 0x20 || b == 0x7F) {
        clean += '_';
      } else if (b == 0xC2 && i + 1 < l.size() && static_cast<unsigned char>(l[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(l[i + 1]) <= 0x9F) {
        clean += '_';
        ++i;
      } else {
        clean += l[i];
      }
    }
    l.swap(clean);
  }
  return lines;
}

MessageRecord message_record(const Message& m) {
  MessageRecord r;
  r.id = m.id;
  for (unsigned i = 0; i < m.argc && i < kMsgMaxArgs; ++i) {
    r.kinds.push_back(m.arg[i].kind);
    r.nums.push_back(m.arg[i].num);
    // A number or a null text still adds an empty string, which keeps the three vectors equally
    // long for rebuild's single index.
    r.texts.push_back(m.arg[i].kind != MSG_ARG_NUM && m.arg[i].text ? m.arg[i].text : "");
  }
  if (m.cause) r.cause = std::make_shared<MessageRecord>(message_record(*m.cause));
  return r;
}

std::vector<std::string> record_lines(const MessageRecord& r, MsgLang lang) {
  size_t depth = 1;
  // Counts the causes first, so that chain is sized once.
  for (const MessageRecord* c = r.cause.get(); c; c = c->cause.get()) ++depth;
  std::vector<Message> chain(depth);
  chain[0] = rebuild(r, chain, 0);
  return message_lines(chain[0], lang);
}

const char* record_code(const MessageRecord& r) { return msg_code(r.id); }

MessageSink MessageLog::sink() { return MessageSink{keep, this}; }

void set_tool_sink(MessageSink sink) { g_tool = sink; }
void tool_say(const Message& m) {
  // A copy is held because the Message's pointers may not last beyond this call.
  if (t_hold)
    t_hold->list.push_back(message_record(m));
  else
    sink_report(g_tool, m);
}

// Null ends the hold; until then the log must stay alive.
void tool_hold(MessageLog* log) { t_hold = log; }
void tool_say(uint16_t id, std::initializer_list<MsgArg> args, const Message* cause) {
  tool_say(make_message(id, args, cause));
}

void tool_say(const MessageRecord& r) {
  size_t depth = 1;
  for (const MessageRecord* c = r.cause.get(); c; c = c->cause.get()) ++depth;
  std::vector<Message> chain(depth);
  chain[0] = rebuild(r, chain, 0);
  tool_say(chain[0]);
}
