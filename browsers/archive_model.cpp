/*
 * Settles where the music archive lives and turns folder listings into the rows of the archive
 * tree or lister. The constructor has SettleFolders pick, make and publish the two folders, then
 * lists the archive folder and fills the root from that listing. Fill takes no folder: it reads
 * listing_, which must already hold the wanted folder when it is called. A folder that cannot be
 * made does not stop construction, as the fallback folder takes its place after a message.
 */
#include "browsers/archive_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "browsers/ascii_case.h"
#include "browsers/path_utils.h"
#include "engine/texte.h"
#include "platform/files/folders.h"
#include "platform/places/places.h"

namespace browsers {

namespace {

bool FolderExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One level only, as the parent must already be there: 0 when the folder is there afterwards,
// else the system's reason.
int MakeFolder(const std::string& path) { return platform::MakeFolder(path, 0755); }

// The user's folder could not be made: the box names it and the reason.
void SayNotMade(engine::ControlEngine& engine, const std::string& folder, int error) {
  engine::ShowTextMessage(engine, "NewFolderError", engine::box::kOk, folder,
                          platform::ReasonText(error));
}

const char kOptions[] = "Options";
const char kGeneral[] = "O_General";
const char kArchivePath[] = "Option.ArchivePath.Value";
const char kArchivTree[] = "ArchivTree";
const char kArchiv[] = "C_Archiv";

}  // namespace

ArchivePlaces ArchivePlaces::OfThisProgram() {
  const platform::Places& places = platform::Places::Get();
  // The music folder may not exist yet on a fresh account; the archive is made inside it.
  platform::MakeFolders(places.MusicFolder(), 0755);
  return {places.MusicFolder(), places.FallbackFolder()};
}

ArchivTreeModel::ArchivTreeModel(bool folderMode, engine::ControlEngine& engine,
                                 const ArchivePlaces& places)
    : FolderModel("Archiv", folderMode, {"BM_PLUS_ARCHIV", "BM_MINUS_ARCHIV"}) {
  // The order matters: SettleFolders sets archiveFolder_, the listing is read from it, and Fill
  // works on that listing. Called from a constructor, Fill is this class's own version, even for a
  // derived object.
  SettleFolders(engine, places);
  currentFolder_ = archiveFolder_;
  listing_.ListFolder(currentFolder_);
  Fill(root_, 0, true);
}

void ArchivTreeModel::SettleFolders(engine::ControlEngine& engine, const ArchivePlaces& places) {
  std::string archive = engine.Get(kOptions, kGeneral, kArchivePath);
  // An empty path and "." both count as no archive chosen. A music folder of "/m" and a start name
  // of "Archiv" then give "/m/Archiv".
  if (archive.empty() || archive == ".") {
    const std::string music = places.musicFolder.empty() ? "." : places.musicFolder;
    archive = NormalisePath(music) + "/" +
              engine.Get(kArchivTree, kArchiv, "Folder.StartArchive.Text");
    // Only this default is stored; a path already chosen stays in the options as it was written,
    // while the code below works with its normalised form.
    engine.Set(kOptions, kGeneral, kArchivePath, archive);
  }
  archive = NormalisePath(archive);
  const std::string workingName = engine.Get(kArchivTree, kArchiv, "Folder.Working.Text");
  std::string working = NormalisePath(archive + "/" + workingName);
  const std::string& fallback = places.fallbackFolder;
  // The archive is made before the working folder, which is placed inside it: MakeFolder makes one
  // level only, so the reverse order would fail on a new archive.
  if (const int error = MakeFolder(DrivePathToFolder(archive)); error != 0) {
    // Nowhere to keep the archive: the fixed fallback folder serves, and the options say so.
    std::fprintf(stderr, "archive folder %s cannot be made; using %s\n", archive.c_str(),
                 fallback.c_str());
    SayNotMade(engine, archive, error);
    MakeFolder(fallback);
    archive = fallback;
    // The earlier working path lay under the archive that could not be made, so it is built again
    // under the fallback before it is tried below.
    working = NormalisePath(fallback + "/" + workingName);
    engine.Set(kOptions, kGeneral, kArchivePath, fallback);
  }
  // Here only the working folder falls back; the archive and its stored option stay. If the
  // archive has fallen back too, both can end as the same folder.
  if (const int error = MakeFolder(DrivePathToFolder(working)); error != 0) {
    std::fprintf(stderr, "working folder %s cannot be made; using %s\n", working.c_str(),
                 fallback.c_str());
    SayNotMade(engine, working, error);
    MakeFolder(fallback);
    working = fallback;
  }
  archiveFolder_ = NormalisePath(archive);
  workingFolder_ = NormalisePath(working);
  engine.Set(kArchivTree, kArchiv, "WorkingPath", workingFolder_);
  // The label under the archive tree names the folder (it is never made here).
  if (engine.Find("BM_Verzeichnis"))
    engine.Set("Bitmap", "BM_Verzeichnis", "SetText", archiveFolder_);
}

// Makes one item under the node for each listing entry that Takes accepts, then inserts their rows
// together at the given position. In a folder item the file defaults are overwritten.
void ArchivTreeModel::Fill(engine::AttributeNode& node, size_t position, bool clear) {
  if (clear) ClearForFill(node);
  const std::string parentAddress = node.ChildValue("Address");
  // A node without an Address counts as no parent row, so no Count is kept up for it.
  engine::AttributeNode* parent = parentAddress.empty() ? nullptr : &node;
  std::vector<std::string> addresses;
  size_t ordinal = 0;
  for (const DirectoryEntry& entry : listing_.Entries) {
    if (!Takes(entry)) continue;
    const bool isFile = entry.Kind == kKindFile;
    // Lowered so that "MP3" and "mp3" match the same case below.
    const std::string extension = LowerAscii(entry.Extension);
    std::string address;
    // The ordinal advances for accepted entries only, so skipped ones leave no gaps: three
    // accepted entries get 0, 1 and 2.
    engine::AttributeNode& item = MakeEntryItem(node, ordinal++, entry, address);
    addresses.push_back(address);
    // Count grows by one per accepted entry, from "0" to "3" after three. A parent with no Count
    // text is left without one.
    if (parent && !parent->ChildValue("Count").empty())
      parent->SetAttribute("Count",
                           std::to_string(LeadingInteger(parent->ChildValue("Count")) + 1));
    item.SetAttribute("Count", "0");
    item.SetAttribute("Typ", "File");
    item.SetAttribute("Icon", "BM_FILE");
    item.SetAttribute("MimeType", "audio/wav");
    if (!isFile) {
      item.SetAttribute("MimeType", "filesystem/folder");
      item.SetAttribute("Icon", "BM_FOLDER_ARCHIV");
      item.SetAttribute("IconOpen", "BM_FOLDER_OPEN_ARCHIV");
      item.SetAttribute("Open", "y");
      item.SetAttribute("Typ", "Folder");
    } else {
      // A file with none of the three extensions below keeps this icon and the default type
      // audio/wav.
      item.SetAttribute("Typ", "File");
      item.SetAttribute("Icon", "BM_MUSIC");
      if (extension == "cda") {
        item.SetAttribute("MimeType", "audio/cdda");
        item.SetAttribute("Icon", "BM_CDDA");
      } else if (extension == "mp3") {
        item.SetAttribute("MimeType", "audio/mp3");
        item.SetAttribute("Icon", "BM_MP3");
      } else if (extension == "wav") {
        item.SetAttribute("MimeType", "audio/wav");
        item.SetAttribute("Icon", "BM_WAV");
      }
    }
    FinishEntryItem(item, entry, address);
  }
  // The addresses go over in listing order and are moved out, so the vector is not to be used
  // after this call.
  InsertRows(position, std::move(addresses));
}

std::string ArchivTreeModel::ItemName() {
  engine::AttributeNode* node = CursorNode();
  return node ? node->value : std::string();
}

}  // namespace browsers
