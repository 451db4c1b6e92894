/*
 * Checks both texts of the channel by writing them, reading them back and comparing them with
 * literal forms. Job texts are either joined line by line with Text, which can also make malformed
 * ones, or composed by JobTextBuilder and read through ApplyJobText into a JobRecord. That record
 * carries state from one job to the next, so several tests apply a text to a record already filled
 * and look at what stays and what is emptied. The length limits are tested from both sides, where
 * the reader stops looking for keys and where the builder stops adding items.
 */
#include "jobs/job_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace {

using jobs::JobRecord;

// A job text from its lines: every line but the last ends in CR.
std::string Text(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    // Comparing addresses lets an empty first line still get its CR; testing the text alone would
    // lose that line, because the text is still empty when the second line comes.
    if (!text.empty() || &line != lines.begin()) text.push_back('\r');
    text += line;
  }
  return text;
}

// Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. In "12e" the exponent has no
// digits and is dropped, which leaves 12, and 99999999999 is clamped to the largest 32-bit value
// instead of wrapping.
TEST(JobTexts, LeadingNumberReadsLikeTheJobValues) {
  const struct { const char* text; std::int32_t number; } cases[] = {
      {"0", 0},        {"42", 42},         {"  17", 17},      {"-7x", -7},
      {"+3", 3},       {"2.5", 2},         {"3.5", 4},        {"-2.5", -2},
      {"1e3", 1000},   {"1.5e1xyz", 15},   {"12e", 12},       {"abc", 0},
      {"", 0},         {"-", 0},           {".", 0},          {"99999999999", 2147483647},
      {"44100 Hz", 44100},
  };
  for (const auto& c : cases) EXPECT_EQ(jobs::LeadingNumber(c.text), c.number) << c.text;
}

// Case counts here, although ApplyJobText accepts the begin word in any letter case. The end word
// must be the very last characters, which is how a text that is still being written is told from a
// finished one.
TEST(JobTexts, FramingNeedsExactBeginAndEnd) {
  const struct { std::string text; bool framed; } cases[] = {
      {Text({"#Anfang#", "Auftragsnummer", "1", "command", "stop", "#Ende#"}), true},
      {Text({"#Anfang#", "Auftragsnummer", "1", "#Ende#"}) + "\r", false},  // CR after the end
      {Text({"#anfang#", "#Ende#"}), false},
      {Text({"#Anfang#", "#ende#"}), false},
      {Text({"#Anfang#", "Auftragsnummer", "1"}), false},  // still being written
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(jobs::IsFramedJobText(c.text), c.framed) << c.text;
}

// One row of the table: before prepares a fresh record, the text is applied to it, isNew is the
// answer expected from ApplyJobText, and check looks at the record afterwards.
struct ApplyCase {
  const char* name;
  std::function<void(JobRecord&)> before;
  std::string text;
  bool isNew;
  std::function<void(const JobRecord&)> check;
};

// The filled entries lie at the start, in the middle and at the last index, 1000, so that a
// clearing that stops early or misses the end leaves one of them behind.
JobRecord PlayingJob() {
  JobRecord job;
  job.number = 5;
  job.command = "play";
  job.files[0] = "/music/a.mp3";
  job.files[1] = "/music/b.mp3";
  job.files[700] = "/music/old.mp3";
  job.files[1000] = "/music/last.mp3";
  return job;
}

TEST(JobTexts, ApplyJobTextTable) {
  const ApplyCase cases[] = {
      {"the first job has number 0 and is new by its command", [](JobRecord&) {},
       Text({"#Anfang#", "Auftragsnummer", "0", "command", "play", "analog", "0", "file000",
             "/m/x.wav", "loopmode", "1", "#Ende#"}),
       true,
       [](const JobRecord& j) {
         // Number 0 equals the default of the record, so only the command, going from empty to
         // "play", makes this job new.
         EXPECT_EQ(j.number, 0);
         EXPECT_EQ(j.command, "play");
         EXPECT_EQ(j.files[0], "/m/x.wav");
         EXPECT_EQ(j.loopMode, 1);
       }},
      {"same number and command: not new, keys still taken over",
       [](JobRecord& j) { j = PlayingJob(); },
       Text({"#Anfang#", "Auftragsnummer", "5", "command", "play", "speed", "4", "file001",
             "/m/new.mp3", "#Ende#"}),
       false,
       [](const JobRecord& j) {
         // The text leaves out file000, so that entry keeps its old value while file001 is
         // replaced.
         EXPECT_EQ(j.speed, 4);
         EXPECT_EQ(j.files[0], "/music/a.mp3");
         EXPECT_EQ(j.files[1], "/m/new.mp3");
       }},
      {"a new command under the same number is new", [](JobRecord& j) { j = PlayingJob(); },
       Text({"#Anfang#", "Auftragsnummer", "5", "command", "stop", "#Ende#"}), true,
       [](const JobRecord& j) {
         EXPECT_EQ(j.command, "stop");
         EXPECT_EQ(j.files[0], "/music/a.mp3");  // same number: entries stay
       }},
      {"both end words are commands", [](JobRecord& j) { j = PlayingJob(); },
       Text({"#Anfang#", "Auftragsnummer", "9123129", "command", "end", "#Ende#"}), true,
       [](const JobRecord& j) { EXPECT_EQ(j.command, "end"); }},
      {"ende", [](JobRecord& j) { j = PlayingJob(); },
       Text({"#Anfang#", "Auftragsnummer", "6", "command", "ende", "#Ende#"}), true,
       [](const JobRecord& j) { EXPECT_EQ(j.command, "ende"); }},
      {"a new number empties all 1001 entries before the new ones",
       [](JobRecord& j) { j = PlayingJob(); },
       Text({"#Anfang#", "Auftragsnummer", "6", "command", "play", "file000", "/m/one.mp3",
             "#Ende#"}),
       true,
       [](const JobRecord& j) {
         // The order matters: the entries are emptied when the new number is read, before file000
         // is taken over. Emptying them after the reading would wipe the new entry as well.
         EXPECT_EQ(j.files[0], "/m/one.mp3");
         EXPECT_EQ(j.files[1], "");
         EXPECT_EQ(j.files[700], "");
         EXPECT_EQ(j.files[1000], "");
       }},
      {"a first line other than the begin word changes nothing",
       [](JobRecord& j) { j = PlayingJob(); },
       Text({"Anfang", "Auftragsnummer", "8", "command", "stop", "#Ende#"}), false,
       [](const JobRecord& j) {
         // The text names job 8 and "stop", yet neither may reach the record, because the first
         // line lacks its "#" signs.
         EXPECT_EQ(j.number, 5);
         EXPECT_EQ(j.command, "play");
       }},
      {"keys and the begin word in any letter case", [](JobRecord&) {},
       Text({"#ANFANG#", "AUFTRAGSNUMMER", "3", "Command", "write", "Dir", "1", "Volume",
             "mp3 CDROM", "ISO", "1", "FILE005", "/x", "#Ende#"}),
       true,
       [](const JobRecord& j) {
         // JobRecord has no field for "Dir". Its pair must still be passed over as two lines, or
         // the keys after it would be read as values.
         EXPECT_EQ(j.number, 3);
         EXPECT_EQ(j.command, "write");
         EXPECT_EQ(j.volume, "mp3 CDROM");
         EXPECT_EQ(j.iso, 1);
         EXPECT_EQ(j.files[5], "/x");
       }},
      {"an empty value ends the reading", [](JobRecord&) {},
       Text({"#Anfang#", "Auftragsnummer", "1", "command", "play", "file000", "", "speed", "9",
             "#Ende#"}),
       true,
       [](const JobRecord& j) {
         // The empty line in the place of the value stops the reading, so speed stays 0 although
         // the text says 9. The number and the command came earlier and still count, hence the
         // answer true.
         EXPECT_EQ(j.files[0], "");
         EXPECT_EQ(j.speed, 0);
       }},
      {"file keys by their whole number; out of range and odd keys ignored",
       [](JobRecord& j) { j.files[0] = "first"; },
       Text({"#Anfang#", "Auftragsnummer", "0", "file1000", "/k1000", "file12", "/k12",
             "file0001", "/k1", "file1001", "/k1001", "file99999999999", "/big", "file", "/bare",
             "filex01", "/x", "file-1", "/neg", "pitch", "44100", "#Ende#"}),
       false,
       [](const JobRecord& j) {
         // Leading zeros do not matter, so file0001 sets entry 1. A number too large for the
         // entries must not wrap round to a valid index, and a bare "file" must not pass for entry
         // 0, which the preset "first" would reveal. Number and command keep their defaults, so
         // the job is not new and "first" is not cleared either.
         EXPECT_EQ(j.files[1000], "/k1000");
         EXPECT_EQ(j.files[12], "/k12");
         EXPECT_EQ(j.files[1], "/k1");
         EXPECT_EQ(j.files[0], "first");
       }},
      {"numbers are read like values", [](JobRecord&) {},
       Text({"#Anfang#", "Auftragsnummer", "7.5", "speed", "2.5", "quality", "abc", "analog",
             " 1", "#Ende#"}),
       true,
       [](const JobRecord& j) {
         // 7.5 rounds to the even 8 and 2.5 to the even 2; text without a number gives 0, and a
         // leading blank is skipped.
         EXPECT_EQ(j.number, 8);
         EXPECT_EQ(j.speed, 2);
         EXPECT_EQ(j.quality, 0);
         EXPECT_EQ(j.analog, 1);
       }},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    JobRecord job;
    c.before(job);
    EXPECT_EQ(jobs::ApplyJobText(c.text, job), c.isNew);
    c.check(job);
  }
}

TEST(JobTexts, KeyLinesFarIntoTheTextAreNotRead) {
  // The lines before the filler take 33 characters, so with the filler and its CR the key "speed"
  // starts at 29024, past kReadLimit. The key "volume" starts at 26, so its value is read in full
  // even though it runs on to 29023.
  std::string filler(28990, 'a');
  std::string text = Text({"#Anfang#", "Auftragsnummer", "1", "volume", filler, "speed", "3",
                           "#Ende#"});
  JobRecord job;
  jobs::ApplyJobText(text, job);
  EXPECT_EQ(job.volume, filler);
  EXPECT_EQ(job.speed, 0);
}

// The constructor writes the begin word and the number, so the caller adds only the keys after
// them, and they appear in the order of the calls.
TEST(JobTexts, BuilderWritesTheJobFormat) {
  jobs::JobTextBuilder builder(0);
  builder.Add("command", "play");
  builder.AddFile(0, "/m/a.mp3");
  builder.Add("loopmode", "0");
  EXPECT_EQ(builder.Close(),
            "#Anfang#\rAuftragsnummer\r0\rcommand\rplay\rfile000\r/m/a.mp3\rloopmode\r0\r#Ende#");
  // Three digits are a minimum and not a fixed width: entry 1000 gets a fourth.
  EXPECT_EQ(jobs::JobTextBuilder::FileKey(7), "file007");
  EXPECT_EQ(jobs::JobTextBuilder::FileKey(42), "file042");
  EXPECT_EQ(jobs::JobTextBuilder::FileKey(1000), "file1000");
}

TEST(JobTexts, AValueWithACarriageReturnIsRefusedAndAddsNoKeys) {
  // A file name may hold a CR; its pieces must not become a command or a target, and it must
  // not end the reading of the keys after it.
  jobs::JobTextBuilder builder(4);
  builder.Add("command", "play");
  EXPECT_EQ(builder.Refused(), "");
  // Written as it stands, this name would set file000 to "/m/x", change the command to "decode"
  // and put the last piece into file001.
  const std::string name = "/m/x\rcommand\rdecode\rfile001\r/home/u/notes.txt";
  builder.AddFile(0, name);
  builder.AddFile(1, "/m/later\r.mp3");
  builder.Add("loopmode", "1");
  // The second refused name, "/m/later", is left out as well but does not replace the first.
  EXPECT_EQ(builder.Refused(), name) << "the first refused value is kept";
  const std::string text = builder.Close();
  EXPECT_EQ(text.find("notes"), std::string::npos);
  EXPECT_EQ(text.find("later"), std::string::npos);
  JobRecord job;
  // The pairs around the refused ones are whole, so the text still reads: "play" came before them
  // and loopmode after them.
  EXPECT_TRUE(jobs::ApplyJobText(text, job));
  EXPECT_EQ(job.command, "play");
  EXPECT_EQ(job.files[1], "");
  EXPECT_EQ(job.loopMode, 1);
}

TEST(JobTexts, LongListStopsAfterTheItemThatPassesTheLimitAndReadsBack) {
  jobs::JobTextBuilder builder(12);
  builder.Add("command", "write");
  const std::string path(60, 'p');
  int added = 0;
  // ListFull is asked before each item, since a false answer also marks where that item begins.
  // The bound of 1001 keeps the index within the file entries should the list never fill.
  while (!builder.ListFull() && added < 1001) {
    builder.AddFile(added, path + std::to_string(added));
    ++added;
  }
  std::string text = builder.Close();
  EXPECT_LT(added, 1001);
  // The 6 taken off are the length of "#Ende#", which does not count towards the limit.
  EXPECT_GT(text.size() - 6, jobs::JobTextBuilder::kListLimit);
  // Without its last item the text must not be over the limit, which proves that exactly one item
  // passed it. The 12 covers a seven-character key, two CRs and up to three digits after the path.
  EXPECT_LE(text.size() - 6 - (path.size() + 12), jobs::JobTextBuilder::kListLimit);
  EXPECT_TRUE(jobs::IsFramedJobText(text));

  JobRecord job;
  EXPECT_TRUE(jobs::ApplyJobText(text, job));
  // The last item added is whole, and the entry after it was never written.
  EXPECT_EQ(job.files[added - 1], path + std::to_string(added - 1));
  EXPECT_EQ(job.files[added], "");
}

TEST(JobTexts, APairTooLongForTheWorkersReadingIsLeftOutWhole) {
  // Long paths are legal: a pair added just below the list limit must not run past the place
  // where the worker stops reading, or its target would be lost while its source is taken.
  jobs::JobTextBuilder builder(3);
  builder.Add("command", "encode");
  const std::string longPath = "/m/" + std::string(4000, 'p');
  int pairs = 0;
  // One item here is a source and its target, so ListFull is asked once per pair. Asked before
  // each entry, it would move the mark between the two and a source could stay without its target.
  for (; !builder.ListFull(); ++pairs) {
    // An ordinary pair adds at most 232 characters, less than this margin of 300, so the loop
    // cannot step over the stretch just below the list limit. The long pair starts there and needs
    // about 8000 characters, far more than is left up to kReadLimit.
    const bool last = builder.Close().size() > jobs::JobTextBuilder::kListLimit - 300;
    const std::string path = last ? longPath : "/m/" + std::string(100, 's');
    builder.AddFile(2 * pairs, path + ".wav");
    builder.AddFile(2 * pairs + 1, path + ".mp3");
  }
  const std::string text = builder.Close();
  // Only the 6 characters of "#Ende#" may stand beyond the read limit.
  EXPECT_LE(text.size(), jobs::JobTextBuilder::kReadLimit + 6);
  JobRecord job;
  jobs::ApplyJobText(text, job);
  ASSERT_GT(pairs, 2);
  // The count includes the long pair that was taken out, so the whole pairs end before index 2 *
  // (pairs - 1).
  for (int i = 0; i < 2 * (pairs - 1); ++i) ASSERT_FALSE(job.files[i].empty()) << i;
  EXPECT_EQ(job.files[2 * (pairs - 1)], "") << "the long pair is left out whole";
  EXPECT_EQ(job.files[2 * (pairs - 1) + 1], "");
  // Once full, the list stays full, even though taking out the long pair made the text shorter
  // again.
  EXPECT_TRUE(builder.ListFull());
}

TEST(JobTexts, ThousandAndOneEntriesReadBackAndAShorterJobLeavesNoneBehind) {
  jobs::JobTextBuilder big(1);
  big.Add("command", "encode");
  // ListFull is not needed here: the values are so short that all 1001 entries take about 12000
  // characters, well below kListLimit.
  for (int i = 0; i <= 1000; ++i) big.AddFile(i, std::to_string(i));
  JobRecord job;
  jobs::ApplyJobText(big.Close(), job);
  for (int i = 0; i <= 1000; ++i) ASSERT_EQ(job.files[i], std::to_string(i));

  jobs::JobTextBuilder small(2);
  small.Add("command", "encode");
  small.AddFile(0, "a");
  small.AddFile(1, "b");
  // The same record takes the second job. The command is "encode" both times, so it is the change
  // of number from 1 to 2 that empties the old entries.
  jobs::ApplyJobText(small.Close(), job);
  EXPECT_EQ(job.files[1], "b");
  for (int i = 2; i <= 1000; ++i) ASSERT_EQ(job.files[i], "") << i;
}

TEST(JobTexts, StatusTextHasSixteenLinesAndReadsBack) {
  // The numbers all differ, so two values swapped between their lines would be noticed.
  jobs::StatusRecord s{"play", 512, 61000, 17, 4242, 10, "3141"};
  std::string text = jobs::BuildStatusText(s);
  EXPECT_EQ(text,
            "#Anfang#\rStatus\rplay\rFortschritt\r512\rSpielzeit\r61000\rAuftragsnummer\r17\r"
            "Statusnummer\r4242\rFehlercode\r10\rProcessID\r3141\r#Ende#");
  EXPECT_EQ(jobs::StatusLines(text).size(), 15u);  // "#Ende#" carries no CR
  jobs::StatusRecord back = jobs::ParseStatusText(text);
  EXPECT_EQ(back.word, "play");
  EXPECT_EQ(back.progress, 512);
  EXPECT_EQ(back.playTime, 61000);
  EXPECT_EQ(back.jobNumber, 17);
  EXPECT_EQ(back.statusNumber, 4242);
  EXPECT_EQ(back.error, 10);
  EXPECT_EQ(back.processId, "3141");

  // A negative progress keeps its sign, and an empty word still takes up its line, so the later
  // positions do not shift.
  jobs::StatusRecord negative{"", -1, 0, 0, 0, 0, "1"};
  EXPECT_NE(jobs::BuildStatusText(negative).find("\rFortschritt\r-1\r"), std::string::npos);
}

TEST(JobTexts, ShortOrForeignStatusReadsAsEmpty) {
  for (std::string_view text : {"", "?", "#Anfang#\rStatus\rplay", "#Anfang#\rStatus\rplay\rFortschritt\rx\r"}) {
    jobs::StatusRecord s = jobs::ParseStatusText(text);
    EXPECT_EQ(s.progress, 0) << text;
    EXPECT_EQ(s.jobNumber, 0) << text;
  }
  EXPECT_EQ(jobs::ParseStatusText("#Anfang#\rStatus\rplay\r").word, "play");
  EXPECT_EQ(jobs::ParseStatusText("#Anfang#\rStatus\rplay").word, "");  // no CR: not a line
}

}  // namespace
