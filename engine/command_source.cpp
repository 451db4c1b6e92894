// Command sources and item requests: which control a command works on, whether it may, and
// its items, asked one by one through the source's DragDrop attribute.
#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/shared_values.h"

namespace engine {

// The source is taken from the first of these that applies: a DragDrop control named by the value,
// the caller attributes, the value read as "Type.Name", a live control of that name. Otherwise it
// is cleared. The fields are overwritten even when the answer is false.
bool Control::ResolveSource(const std::string& value, const std::string& command) {
  std::string head, rest;
  Control* named = engine->Find(value);
  if (named && named->type == "DragDrop") {
    sourceName = engine->Get("DragDrop", value, "Source.Name");
    sourceType = engine->Get("DragDrop", value, "Source.Typ");
    targetName = engine->Get("DragDrop", value, "Target.Name");
    targetType = engine->Get("DragDrop", value, "Target.Typ");
  } else {
    if (!GetPath("Caller.Typ").empty()) {
      sourceName = GetPath("Caller.Name");
      sourceType = GetPath("Caller.Typ");
    } else if (SplitKey(value, head, rest)) {
      sourceType = head;
      sourceName = rest;
    } else if (named) {
      sourceType = named->type;
      sourceName = named->name;
    } else {
      sourceType.clear();
      sourceName.clear();
    }
    targetType.clear();
    targetName.clear();
  }
  // The Allow node is read in two ways: its own value "all" admits every source, even an empty
  // one, while otherwise the values of its children list the admitted names. The source's type
  // plays no part.
  std::string rule = "DragDrop." + command + ".Allow";
  if (GetPath(rule) == "all") return true;
  for (const std::string& allowed : GetList(rule))
    if (allowed == sourceName) return true;
  return false;
}

std::vector<std::string> Control::GetDragItems(const std::string& value,
                                               const std::string& command) {
  std::vector<std::string> items;
  if (!ResolveSource(value, command)) return items;
  int32_t count = ParseLeadingInt(QueryByName(sourceName, "DragDrop", "Count"));
  for (int32_t i = 0; i < count; ++i) {
    // An attribute set for this source's name goes before "Default". With attribute "File" and a
    // count of 3, the source is asked for "File.0", "File.1" and "File.2"; empty answers are
    // dropped, so the result can be shorter than the count.
    std::string rule = "DragDrop." + command + ".Attribute.";
    std::string attribute = GetPath(rule + sourceName);
    if (attribute.empty()) attribute = GetPath(rule + "Default");
    std::string item = QueryByName(sourceName, "DragDrop", attribute + "." + std::to_string(i));
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

}  // namespace engine
