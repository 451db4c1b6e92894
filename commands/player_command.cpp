#include "commands/player_command.h"

#include <map>

namespace commands {

std::atomic<int32_t> JobNumber{0};
std::atomic<bool> JobDialogActive{false};
std::atomic<bool> CdTrackPlaying{false};
std::atomic<bool> AnalogCdPlay{true};
std::atomic<bool> SongPlaying{false};
std::atomic<bool> SeekPending{false};
std::atomic<int32_t> LastPlayProgress{0};
std::atomic<bool> VisualiserEnabled{true};

namespace {

// The command table, by attribute name, and the status poll by event class.
const std::map<std::string, engine::AttributeHandler> kAttributeHandlers = {};
const std::map<base::EventClass, engine::EventHandler> kEventHandlers = {};

}  // namespace

PlayerCommand::PlayerCommand() {
  attributeHandlers = kAttributeHandlers;
  eventHandlers = kEventHandlers;
}

std::unique_ptr<engine::Control> PlayerCommand::Create() {
  return std::make_unique<PlayerCommand>();
}

void PlayerCommand::Register(engine::ClassRegistry& registry) {
  registry.Register("PlayerCommand", &PlayerCommand::Create);
}

}  // namespace commands
