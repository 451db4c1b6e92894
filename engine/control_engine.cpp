/*
 * Keeps settings in two places: as text in the main database under Type.Name.Attribute, and in
 * live control objects found by name alone. Set updates both and then follows the synchronisation
 * table, while RunAssignment reaches only the control. Load builds the database from a temporary
 * one and then looks up the table, which is a pointer into that database's tree and must be
 * renewed or cleared whenever the tree is replaced. Controls are made on demand by FindOrCreate
 * and go in Teardown, before the data they may still read.
 */
#include "engine/control_engine.h"

#include <filesystem>
#include <new>

#include "engine/control.h"
#include "engine/database_reader.h"
#include "engine/fatal_exit.h"
#include "platform/places/places.h"

namespace engine {

// The event names are a fixed table; they are known from construction so that controls made
// before a load (tests, tools) subscribe the same way.
ControlEngine::ControlEngine(const ClassRegistry& registry) : registry_(registry) {
  FillEventNames();
}

ControlEngine::~ControlEngine() { Teardown(); }

// The file is parsed into a temporary database first, so a parse error leaves the main one as it
// was. Read errors and lack of memory both come back as false, which lets Load offer another try.
bool ControlEngine::LoadAttempt() {
  try {
    ControlDatabase constants;
    constants.Init("konst.db", "Wavorette");
    DatabaseReader reader("zrtdb.txt");
    reader.Parse(constants);
    // A fresh tree for each attempt, so nothing of a copy that broke off halfway survives into the
    // retry. The empty section makes the addresses start with the type, as Set and Get build them.
    mainDatabase_.Init("wavorette.db", "");
    constants.CopyTypedSections(mainDatabase_);
    return true;
  } catch (const DatabaseReadError&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

void ControlEngine::Load() {
  while (!LoadAttempt()) {
    platform::BoxAnswer answer = platform::ShowMessageBox(
        {"FATAL ERROR", "Database Error", platform::BoxIcon::Information,
         platform::BoxButtons::OkCancel});
    if (answer != platform::BoxAnswer::Ok) EndProgram(kFatalExitCode);
  }
  // Teardown empties the names, so a load after it has to fill them again.
  FillEventNames();
  // Null when the data has no such section; synchronisation is then simply off.
  synchronizeTable_ = mainDatabase_.Root()->FindAddress("Synchronize.Synchronize");
  EnableSynchronisedControls();
}

void ControlEngine::FillEventNames() {
  using base::EventClass;
  eventNames_ = {
      {"Command", EventClass::Command},     {"MouseUp", EventClass::MouseUp},
      {"MouseDown", EventClass::MouseDown}, {"KeyUp", EventClass::KeyUp},
      {"KeyDown", EventClass::KeyDown},     {"MouseMove", EventClass::MouseMove},
      {"Drag", EventClass::Drag},           {"Drop", EventClass::Drop},
      {"QuickTip", EventClass::QuickTip},   {"Fokus", EventClass::Fokus},
      {"Timer", EventClass::Timer},
  };
}

// The table is nested as type, name, attribute and value. Its first two levels name the controls
// to enable, and only those that have their own entry in the database get the flag.
void ControlEngine::EnableSynchronisedControls() {
  if (!synchronizeTable_) return;
  for (const auto& typeNode : synchronizeTable_->Children()) {
    // The table's own Typ was copied along with its other leaves and is not a control type.
    if (typeNode->key == "Typ") continue;
    for (const auto& nameNode : typeNode->Children()) {
      if (AttributeNode* own = mainDatabase_.Find(typeNode->key + "." + nameNode->key))
        own->AddPath("Synchronize.Enable", "true");
    }
  }
}

bool ControlEngine::LoadFile(const std::string& fileName) {
  if (fileName.empty()) return false;
  // Tested before the reader is built, because its constructor treats an unreadable file as fatal.
  // The error code form reports a failed lookup as false instead of throwing.
  std::error_code error;
  // Found as every data file is: the user's copy first, then the program's.
  if (!std::filesystem::is_regular_file(platform::DataFile(fileName), error)) return false;
  try {
    // No typed sections are refiled here, so the file must already nest its sections as type and
    // name. Settings read before an error stay in the database.
    DatabaseReader reader(fileName);
    reader.Parse(mainDatabase_);
    return true;
  } catch (const DatabaseReadError&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

void ControlEngine::Set(const std::string& type, const std::string& name,
                        const std::string& attribute, const std::string& value) {
  // An empty value is ignored, so Set cannot be used to blank a setting.
  if (type.empty() || name.empty() || attribute.empty() || value.empty()) return;
  // The database call below is relative, and a prefix left by an earlier user would shift the
  // address. It stays empty afterwards.
  mainDatabase_.SetPrefix("");
  // Stored before the control is looked up, so that a new control already finds the value in the
  // database while it initialises.
  mainDatabase_.Set(type + "." + name + "." + attribute, value);
  Control& control = FindOrCreate(type, name);
  control.HandleAttribute(attribute, value);
  if (control.synchronised) Synchronize(type, name, attribute, value);
}

std::string ControlEngine::Get(const std::string& type, const std::string& name,
                               const std::string& attribute) {
  if (type.empty() || name.empty() || attribute.empty()) return {};
  mainDatabase_.SetPrefix("");
  return mainDatabase_.Get(type + "." + name + "." + attribute);
}

Control* ControlEngine::Find(const std::string& name) const {
  auto it = liveControls_.find(name);
  return it == liveControls_.end() ? nullptr : it->second.get();
}

Control& ControlEngine::FindOrCreate(const std::string& type, const std::string& name) {
  if (Control* live = Find(name)) return *live;
  ControlFactory factory = registry_.FactoryOf(type);
  if (!factory)
    FatalMessage("Critical Runtime Error", "class type < " + type + " > ist not registered");
  std::unique_ptr<Control> made = factory();
  if (!made) throw std::bad_alloc();  // a factory gives none only when it could not allocate
  // The control is not in the table yet, so a lookup of its name during Init does not find it.
  made->Init(*this, type, name);
  // Initialisation can create controls (a scene its window); should one of them have taken
  // this name meanwhile, that one stays and is given, so no live control is ever replaced.
  auto [entry, entered] = liveControls_.try_emplace(name, std::move(made));
  Control& control = *entry->second;
  // Sent only once the control can be found by name. If the name was taken meanwhile, the new
  // object is dropped on return without getting this message.
  if (entered) control.HandleAttribute("Engine", "new");
  return control;
}

std::optional<base::EventClass> ControlEngine::EventType(const std::string& eventName) const {
  auto it = eventNames_.find(eventName);
  if (it == eventNames_.end()) return std::nullopt;
  return it->second;
}

void ControlEngine::Synchronize(const std::string& type, const std::string& name,
                                const std::string& attribute, const std::string& value) {
  if (!synchronizeTable_) return;
  AttributeNode* typeNode = synchronizeTable_->Child(type);
  if (!typeNode) return;
  // The value is part of the address, so only listed values trigger anything: Visible = "true" on
  // Button "ok" looks for "Button.ok.Visible.true" and runs the texts of the nodes below it.
  AttributeNode* assignments = typeNode->FindAddress(name + "." + attribute + "." + value);
  if (!assignments) return;
  // Copied first: an assignment may add nodes to the database while the list is walked.
  std::vector<std::string> texts;
  for (const auto& child : assignments->Children()) texts.push_back(child->value);
  for (const auto& text : texts) RunAssignment(text);
}

// A live name wins over a type. "ok.Visible.true" sets Visible on a live ok; with no such control,
// "ok" is taken as a type and "Visible" as the name of the control to create.
void ControlEngine::RunAssignment(const std::string& assignment) {
  DotTokenizer parts(assignment);
  std::string first = parts.Next();
  Control* target = Find(first);
  if (!target) {
    std::string second = parts.Next();
    target = &FindOrCreate(first, second);
  }
  std::string attribute = parts.Next();
  target->HandleAttribute(attribute, parts.Rest());
}

void ControlEngine::Teardown() {
  // Starts from the beginning each round, so controls created by a delete handler get their own
  // "delete" and are freed too.
  while (!liveControls_.empty()) {
    auto first = liveControls_.begin();
    first->second->HandleAttribute("Engine", "delete");
    // The handler may have created controls; take the one it was called on out by name.
    auto node = liveControls_.extract(first);
    // Freed only after it has left the map, so lookups made during its destruction do not find a
    // half-destroyed control.
    node.mapped().reset();
  }
  mainDatabase_.Init("", "");
  synchronizeTable_ = nullptr;
  eventNames_.clear();
}

ControlEngine& TheEngine() {
  static ControlEngine engine;
  return engine;
}

void EngineSet(const std::string& type, const std::string& name, const std::string& attribute,
               const char* value) {
  // Null becomes the empty text, which Set ignores.
  TheEngine().Set(type, name, attribute, value ? value : "");
}

std::string EngineGet(const std::string& type, const std::string& name,
                      const std::string& attribute) {
  return TheEngine().Get(type, name, attribute);
}

}  // namespace engine
