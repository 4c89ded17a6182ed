/*
 * Turns catalogue names into host file names, and a user's argument into catalogue rows. The
 * catalogue functions lay the names out as an array indexed by row; entry_status matches against
 * any such array and reports why a match cannot be used.
 */
#include "lib/names.h"

#include <cstring>

#include "lib/say.h"

std::vector<std::string> host_names(const Volume& vol, bool ascii_only) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  names.reserve(vol.catalog_count);
  // taken is carried through the loop, so the lowest row keeps the plain name and later ones get
  // the numbered form.
  for (unsigned r = 0; r < vol.catalog_count; ++r)
    names.push_back(distinct_host_name(host_file_name(vol.catalog[r]->name, ascii_only), taken, true));
  return names;
}

EntryMatch resolve_in_catalog(const Volume& vol, const std::string& which, EntryHits& hits) {
  const char* names[kMaxDirEntries];
  for (unsigned r = 0; r < vol.catalog_count; ++r) names[r] = vol.catalog[r]->name;
  return resolve_entry(names, vol.catalog_count, which, hits);
}

int entry_status(const char* const* names, const std::string& which, bool several, const Message& none,
                 EntryHits& hits, unsigned count, uint16_t one, uint16_t twice) {
  const EntryMatch m = resolve_entry(names, count, which, hits);
  if (m == ENTRY_NONE) {
    tool_say(none);
    return 1;
  }
  std::string list;
  for (unsigned k = 0; k < hits.count; ++k)
    list += (k ? ", #" : "#") + std::to_string(hits.rows[k]) + " " + dotted_text(names[hits.rows[k]]);
  if (m == ENTRY_AMBIGUOUS) {
    // Two entries of the very same bytes: a fault of the disk (check reports it), which a
    // name cannot get past; their rows can.
    bool twins = hits.count >= 2;
    for (unsigned k = 1; k < hits.count; ++k)
      twins = twins && std::memcmp(names[hits.rows[0]], names[hits.rows[k]], kNameBytes) == 0;
    // The tape message takes the count and all the rows, the other one just the first two rows, so
    // the arguments must follow the message chosen.
    if (twins && twice == MSG_CLI_TAPE_NAME_TWICE) {
      std::string rows;
      for (unsigned k = 0; k < hits.count; ++k) rows += (k ? ", #" : "#") + std::to_string(hits.rows[k]);
      tool_say(twice, {which, hits.count, rows});
      return 1;
    }
    if (twins) {
      tool_say(twice, {which, hits.rows[0], hits.rows[1]});
      return 1;
    }
    // Here the names differ, so typing one exactly can settle it: status 2, where twins give 1.
    tool_say(MSG_CLI_ENTRY_CASE_AMBIGUOUS, {which, list});
    return 2;
  }
  if (hits.count > 1 && !several) {
    tool_say(MSG_CLI_ENTRY_SEVERAL, {which, list, msg_text(make_message(one), say_lang())});
    return 2;
  }
  return 0;
}

int pick_entries(const Volume& vol, const std::string& which, bool several, const std::string& image,
                 EntryHits& hits, uint16_t one) {
  const char* names[kMaxDirEntries];
  // The pointers lead into vol's catalogue and are used only during the call.
  for (unsigned r = 0; r < vol.catalog_count; ++r) names[r] = vol.catalog[r]->name;
  return entry_status(names, which, several, make_message(MSG_CLI_NO_SUCH_ENTRY, {which, image}), hits,
                      vol.catalog_count, one, vol.tape ? MSG_CLI_TAPE_NAME_TWICE : MSG_CLI_NAME_TWICE);
}
