// What the DirectoryLister and DirectoryTree share: a double click opens a drive or folder in
// place and runs a file through the control's own Mime.<type>.<subtype> (or Mime.default)
// reference with the file's full path; an audio file is also previewed on the player control
// "SONG_1". Main thread only.
#pragma once

#include <string>

#include "browsers/viewed_control.h"

namespace browsers {

// The press handed to the view; on a double-clicked row that row opened or run. `previewFirst`
// previews an audio file before its Mime action too (the lister's way), not only after it.
void OpenClickedItem(ViewedControl& control, base::mousedownevent& press, bool previewFirst);

// The four preview settings (Visible stop, Format, Device 1, Play) on "SONG_1", in that order.
// Sent only while a control of that name lives: no control type plays it, and a set that had
// to create one would end the program.
void PreviewOnSong1(ViewedControl& control, const std::string& subtype, const std::string& path);

// Head before the first "/", rest after it ("audio/mp3": "audio" and "mp3").
void SplitAtFirstSlash(const std::string& text, std::string& head, std::string& rest);

}  // namespace browsers
