/*
 * Tests quicklook_poster and make_thumbnail by putting shell scripts in place of the video, pdf
 * and office tools. Each test points TMPDIR at its own folder, so the test can check that every
 * private work folder is gone afterwards. The scripts record their arguments into files in the
 * fixture folder, and the first test matches those lines against patterns for the absolute source
 * path and a work folder named qvn-poster- plus a UUID. Time-limit tests drive the poster's clock
 * from files the scripts create, so they never wait out the limit. The last three tests use the
 * installed tools and skip when they are missing.
 */
#include "thumbnail/poster.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>

#include "base/testing/adopted_orphans.h"
#include "base/testing/temp_dir.h"
#include "thumbnail/fit_image.h"
#include "thumbnail/jpeg_writer.h"
#include "thumbnail/placeholder.h"
#include "thumbnail/test_media.h"
#include "thumbnail/test_pictures.h"
#include "thumbnail/thumbnail.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using testing::decode_picture;
using testing::list_folder;
using testing::pattern_image;
using testing::png_bytes;
using testing::read_file;
using testing::solid_image;
using testing::TempDir;
using testing::write_bytes;
using testing::write_file;

struct Size {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

using Poster = std::expected<std::vector<std::uint8_t>, NoPoster>;

// Turns an error into nullopt, so a poster compares directly with the optional JPEG that
// fit_image_to_jpeg gives for a fixture.
std::optional<std::vector<std::uint8_t>> picture_of(const Poster& poster) {
  return poster ? std::optional(*poster) : std::nullopt;
}

// Decodes the JPEG again to measure it. A missing poster and an undecodable one both give Size{0,
// 0}, which no expected size equals.
Size poster_size_of(const Poster& jpeg) {
  const std::optional<RgbImage> picture = jpeg ? decode_picture(*jpeg) : std::nullopt;
  return picture ? Size{picture->width, picture->height} : Size{};
}

// Splits a recorded argument file back into arguments. Each script prints one argument a line, so
// an argument holding a newline would come back as two.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs each test with its own temporary folder (a space in its name) and stand-in tools.
class PosterTest : public ::testing::Test {
 protected:
  // The work folder pattern in the first test expects poster folders under temp_, so TMPDIR is
  // pointed there. Its earlier value is kept for TearDown.
  void SetUp() override {
    if (const char* tmpdir = std::getenv("TMPDIR")) saved_tmpdir_ = tmpdir;
    std::filesystem::create_directories(temp_);
    ::setenv("TMPDIR", temp_.c_str(), 1);
    // Red and blue are both 100x50, and a poster tells them apart only by colour. Square is a
    // 380x380 pattern.
    write_bytes(dir_ / "red.png", png_bytes(solid_image(100, 50, 255, 0, 0)));
    write_bytes(dir_ / "blue.png", png_bytes(solid_image(100, 50, 0, 0, 255)));
    write_bytes(dir_ / "square.png", png_bytes(pattern_image(380, 380)));
  }
  // Puts TMPDIR back, or unsets it if it was unset, so later tests in the process see the original
  // environment.
  void TearDown() override { saved_tmpdir_ ? ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1) : ::unsetenv("TMPDIR"); }

  // A shell script in place of a tool.
  std::filesystem::path stand_in(const std::string& name, const std::string& body) {
    // Owner-only rwx lets start_child execute the script, and the #!/bin/sh line names its
    // interpreter.
    const std::filesystem::path path = dir_ / "bin" / name;
    write_file(path, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
  // Only the video tool is replaced; pdf and office keep their default paths.
  PosterTools video_tool(const std::string& body) {
    PosterTools tools;
    tools.video = stand_in("video", body);
    return tools;
  }
  std::string fixture(const char* name) const { return (dir_ / name).string(); }
  std::vector<std::string> temp_entries() const { return list_folder(temp_); }

  TempDir dir_;
  // Members start in declaration order, so temp_ must follow dir_, whose path it is built from.
  std::filesystem::path temp_ = dir_ / "temp dir";
  std::optional<std::string> saved_tmpdir_;
};

TEST_F(PosterTest, RunsEachToolWithAbsolutePathsInAPrivateFolder) {
  // Writes "$@" one argument a line to args-video, args-office or args-pdf, named after the
  // script's own file. The trailing "; " lets each script add its own commands.
  const std::string record = "printf '%s\\n' \"$@\" > \"" + fixture("args-") + "$(basename \"$0\")\"; ";
  PosterTools tools;
  // $4 is the path after "-i file -o". stat -c %a appends the work folder's octal permission bits
  // as a tenth line, and cp puts red.png where the poster is expected.
  tools.video = stand_in("video", record + "stat -c %a \"$(dirname \"$4\")\" >> '" + fixture("args-video") + "'; cp '" +
                                      fixture("red.png") + "' \"$4\"");
  // $8 is the value after --outdir (-env, --headless, --norestore, --nolockcheck, --convert-to,
  // pdf, --outdir, folder), so note.pdf lands in the work folder for first_with_extension to find.
  tools.office = stand_in("office", record + "echo pdf > \"$8/note.pdf\"");
  tools.office_profile = dir_ / "office profile";
  // ${10} is the output prefix folder/poster, the tenth of pdftoppm's arguments, so the copy
  // becomes poster.png.
  tools.pdf = stand_in("pdf", record + "cp '" + fixture("blue.png") + "' \"${10}.png\"");

  // "-clip.mp4" is relative, so the expected video argument is the current folder joined with it
  // by std::filesystem::absolute.
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(picture_of(quicklook_poster("-clip.mp4", "video", tools)), fit_image_to_jpeg(fixture("red.png")));
  EXPECT_EQ(picture_of(quicklook_poster("/media/scan.PDF", "pdf", tools)), fit_image_to_jpeg(fixture("blue.png")));
  // Read before the document run, because that run starts the pdf script again and overwrites
  // args-pdf.
  const std::vector<std::string> pdf_args = lines_of(read_file(fixture("args-pdf")));
  EXPECT_EQ(picture_of(quicklook_poster("/media/note.RTF", "document", tools)),
            fit_image_to_jpeg(fixture("blue.png")));
  // All three runs have removed their work folders.
  EXPECT_TRUE(temp_entries().empty());

  // Backslash-escapes regex metacharacters, so fixture paths that hold dots or brackets match only
  // themselves.
  const auto escaped = [](const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  };
  // A version-4 UUID: the third group starts with 4, and the fourth with 8, 9, a or b.
  const std::string folder = escaped(temp_.string()) + "/qvn-poster-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
  // ASSERT_EQ inside this lambda returns only from the lambda, so the later matches still run
  // after a count mismatch.
  const auto matches = [&](const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
    ASSERT_EQ(lines.size(), patterns.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << lines[i] << " vs " << patterns[i];
  };
  // The tenth line, 700, is the stat output: the work folder is open to its owner alone.
  matches(lines_of(read_file(fixture("args-video"))),
          {"-i", cwd + "/-clip\\.mp4", "-o", folder + "/poster\\.png", "-s", "760", "-c", "png", "700"});
  // An absolute path is passed as given, with its uppercase extension.
  matches(pdf_args,
          {"-png", "-f", "1", "-l", "1", "-singlefile", "-scale-to", "760", "/media/scan\\.PDF", folder + "/poster"});
  matches(lines_of(read_file(fixture("args-office"))),
          {"-env:UserInstallation=file://" + escaped(dir_.path().string()) + "/office%20profile", "--headless",
           "--norestore", "--nolockcheck", "--convert-to", "pdf", "--outdir", folder, "/media/note\\.RTF"});
  // The second pdf run renders the note.pdf that the office script wrote into the work folder.
  matches(lines_of(read_file(fixture("args-pdf"))), {"-png", "-f", "1", "-l", "1", "-singlefile", "-scale-to", "760",
                                                     folder + "/note\\.pdf", folder + "/poster"});
}

// The script leaves a valid PNG but exits 1. run_tool reports kNoPicture before any PNG is looked
// for, and make_thumbnail falls back to the video placeholder.
TEST_F(PosterTest, UsesNoPictureOfAToolThatFailed) {
  const PosterTools tools = video_tool("cp '" + fixture("red.png") + "' \"$4\"; exit 1");
  EXPECT_EQ(quicklook_poster("/media/clip.mp4", "video", tools).error(), NoPoster::kNoPicture);
  EXPECT_EQ(make_thumbnail("/media/clip.mp4", "video", tools), encode_thumbnail_jpeg(draw_placeholder("video")));
  EXPECT_TRUE(temp_entries().empty());
}

// A tool that is not installed (or a work folder that cannot be made) is no attempt, unlike a tool that ran.
TEST_F(PosterTest, TellsAToolThatCouldNotStartFromOneThatGaveNothing) {
  PosterTools tools;
  // No file exists at this path, so start_child fails and each route reports kNotRun.
  tools.video = tools.pdf = tools.office = dir_ / "bin" / "not-installed";
  tools.office_profile = dir_ / "office profile";
  EXPECT_EQ(quicklook_poster("/media/clip.mp4", "video", tools).error(), NoPoster::kNotRun);
  EXPECT_EQ(quicklook_poster("/media/scan.pdf", "pdf", tools).error(), NoPoster::kNotRun);
  EXPECT_EQ(quicklook_poster("/media/note.docx", "document", tools).error(), NoPoster::kNotRun);
  // Even with a working office suite, the document route still reports kNotRun, since its pdf step
  // cannot be started.
  tools.office = stand_in("office", "echo pdf > \"$8/note.pdf\"");
  EXPECT_EQ(quicklook_poster("/media/note.docx", "document", tools).error(), NoPoster::kNotRun);
  // A tool that exits 0 but writes nothing ran, so this is kNoPicture. html has no route, so no
  // tool runs for it.
  EXPECT_EQ(quicklook_poster("/media/clip.mp4", "video", video_tool("true")).error(), NoPoster::kNoPicture);
  EXPECT_EQ(quicklook_poster("/media/page.html", "document", tools).error(), NoPoster::kNoPicture);
  EXPECT_TRUE(temp_entries().empty());
}

// Directory order is not fixed, so either picture is accepted, but only whole. b.PNG counts
// because extensions are compared lowercased, and c.txt is never taken.
TEST_F(PosterTest, TakesOneOfTwoPicturesWhole) {
  const PosterTools tools = video_tool("d=\"$(dirname \"$4\")\"; cp '" + fixture("red.png") + "' \"$d/a.png\"; cp '" +
                                       fixture("blue.png") + "' \"$d/b.PNG\"; echo text > \"$d/c.txt\"");
  const auto poster = picture_of(quicklook_poster("/media/clip.mp4", "video", tools));
  EXPECT_TRUE(poster == fit_image_to_jpeg(fixture("red.png")) || poster == fit_image_to_jpeg(fixture("blue.png")));
}

// The 380x380 pattern comes back scaled up to 760x760: neither its size nor its content makes it
// count as a placeholder.
TEST_F(PosterTest, FitsAPlaceholderSizedDrawingLikeAnyPicture) {
  const PosterTools tools = video_tool("cp '" + fixture("square.png") + "' \"$4\"");
  const auto poster = quicklook_poster("/media/clip.mp4", "video", tools);
  EXPECT_EQ(poster_size_of(poster), (Size{760, 760}));
}

TEST_F(PosterTest, RefusesAPictureThatIsALinkOrNoPicture) {
  // A symlink to a valid PNG is refused by open_regular_file with Links::kRefuse. Text named
  // poster.png fails to fit, and true leaves nothing at all.
  EXPECT_FALSE(quicklook_poster("/media/clip.mp4", "video", video_tool("ln -s '" + fixture("red.png") + "' \"$4\"")));
  EXPECT_FALSE(quicklook_poster("/media/clip.mp4", "video", video_tool("echo nothing > \"$4\"")));
  EXPECT_FALSE(quicklook_poster("/media/clip.mp4", "video", video_tool("true")));
}

// Eight seconds, as the poster's clock tells them, which the test drives: they are up once the tool has started a
// child of its own, and the tool's whole group is killed then.
TEST_F(PosterTest, KillsAHangingToolWithEverythingItStartedAfterEightSeconds) {
  const testing::AdoptedOrphans orphans;
  const std::string child = fixture("child");
  PosterTools tools = video_tool(testing::hanging_with_a_child(child));
  EXPECT_EQ(tools.time_limit, 8s);
  const auto start = std::chrono::steady_clock::now();
  // The deadline is clock() + 8s taken at the start, which is start + 8s. The clock reaches it as
  // soon as the hanging script has written its child's file.
  tools.clock = [&] { return start + (std::filesystem::exists(child) ? 8s : 0s); };
  EXPECT_EQ(make_thumbnail("/media/clip.mp4", "video", tools), encode_thumbnail_jpeg(draw_placeholder("video")));
  // The child file holds the grandchild's pid; killed_outright checks that it ended by a signal
  // rather than exiting.
  EXPECT_TRUE(testing::killed_outright(orphans.wait_for(std::stoi(read_file(child)))));
  EXPECT_TRUE(temp_entries().empty());
}

// The office step takes 4 of the poster's 6 seconds, as its clock tells them, and the PDF step is still running when
// that clock reads 7: the shared deadline ends it; a deadline of the PDF step's own would end it at 10.
TEST_F(PosterTest, GivesBothDocumentStepsOneDeadline) {
  PosterTools tools;
  // The deadline is start + 6s. The office step moves the clock to 4s and the pdf step to 7s, past
  // the deadline, while sleep 30 is still running.
  tools.time_limit = 6s;
  // A profile of its own: the shared one is taken by one conversion at a time, across every program of the user.
  tools.office_profile = dir_ / "office profile";
  tools.office = stand_in("office", "echo pdf > \"$8/note.pdf\"; touch '" + fixture("office-done") + "'");
  tools.pdf = stand_in(
      "pdf", "touch '" + fixture("pdf-started") + "'; sleep 30; cp '" + fixture("red.png") + "' \"${10}.png\"");
  const auto start = std::chrono::steady_clock::now();
  tools.clock = [&] {
    if (std::filesystem::exists(fixture("pdf-started"))) return start + 7s;
    return start + (std::filesystem::exists(fixture("office-done")) ? 4s : 0s);
  };
  EXPECT_FALSE(quicklook_poster("/media/note.docx", "document", tools));
  // Shows that the failure came from ending the pdf step, not from the office step.
  EXPECT_TRUE(std::filesystem::exists(fixture("pdf-started")));
}

// html and bin are not office extensions, audio has no route, and "Video" fails the case-sensitive
// kind comparison.
TEST_F(PosterTest, RunsNoToolForOtherFiles) {
  PosterTools tools;
  tools.video = tools.pdf = tools.office = stand_in("any", "touch '" + fixture("ran") + "'");
  EXPECT_FALSE(quicklook_poster("/media/page.html", "document", tools));
  EXPECT_FALSE(quicklook_poster("/media/data.bin", "document", tools));
  EXPECT_FALSE(quicklook_poster("/media/song.mp3", "audio", tools));
  EXPECT_FALSE(quicklook_poster("/media/clip.mp4", "Video", tools));
  EXPECT_FALSE(std::filesystem::exists(fixture("ran")));
  EXPECT_EQ(make_thumbnail("/media/page.html", "document", tools), encode_thumbnail_jpeg(draw_placeholder("document")));
}

// TMPDIR names a regular file, so the private folder cannot be made. That gives kNotRun, and the
// script never runs.
TEST_F(PosterTest, RunsNoToolWithoutItsFolder) {
  write_file(dir_ / "not-a-folder", "x");
  ::setenv("TMPDIR", (dir_ / "not-a-folder").c_str(), 1);
  EXPECT_EQ(quicklook_poster("/media/clip.mp4", "video", video_tool("touch '" + fixture("ran") + "'")).error(),
            NoPoster::kNotRun);
  EXPECT_FALSE(std::filesystem::exists(fixture("ran")));
}

// The installed tools on media made here. Their time limit is generous: a loaded machine may start the office
// suite slowly, and the limit itself is tested with stand-ins above.
PosterTools installed_tools() {
  PosterTools tools;
  tools.time_limit = 120s;
  return tools;
}

// True when the file exists and this process may execute it.
bool installed(const std::filesystem::path& tool) { return ::access(tool.c_str(), X_OK) == 0; }

TEST_F(PosterTest, RendersAFrameOfARealVideo) {
  // ffmpeg itself is needed only to make the clip.
  if (!installed(PosterTools{}.video) || !installed("/usr/bin/ffmpeg")) GTEST_SKIP() << "ffmpegthumbnailer or ffmpeg";
  ASSERT_TRUE(testing::make_test_clip(dir_ / "clip.mp4"));
  const auto poster = quicklook_poster(dir_ / "clip.mp4", "video", installed_tools());
  // The 320x240 clip is fitted to a long side of 760: 240 x 760 / 320 = 570.
  EXPECT_EQ(poster_size_of(poster), (Size{760, 570}));
  EXPECT_TRUE(temp_entries().empty());
}

TEST_F(PosterTest, RendersTheFirstPageOfARealPdf) {
  if (!installed(PosterTools{}.pdf)) GTEST_SKIP() << "pdftoppm";
  write_file(dir_ / "page.pdf", testing::one_page_pdf());
  const auto poster = quicklook_poster(dir_ / "page.pdf", "pdf", installed_tools());
  // The 200x100 point page, scaled by -scale-to 760, gives 760x380.
  ASSERT_EQ(poster_size_of(poster), (Size{760, 380}));
  // The red rectangle in the middle of the white page.
  const RgbImage picture = decode_picture(*poster).value();
  // Pixel (380, 190), the picture's centre, maps to page point (100, 50), inside the red rectangle
  // from (20, 20) to (180, 80). Pixel 0 is the white top-left corner.
  const std::uint8_t* middle = picture.pixels.data() + (190 * 760 + 380) * 3;
  EXPECT_GT(middle[0], 200);
  EXPECT_LT(middle[1], 60);
  EXPECT_GT(picture.pixels[0], 200);
  EXPECT_GT(picture.pixels[1], 200);
}

TEST_F(PosterTest, RendersARealDocumentThroughPdf) {
  if (!installed(PosterTools{}.office) || !installed(PosterTools{}.pdf)) GTEST_SKIP() << "soffice or pdftoppm";
  write_file(dir_ / "note.rtf", testing::short_rtf());
  const auto poster = quicklook_poster(dir_ / "note.rtf", "document", installed_tools());
  ASSERT_TRUE(poster);
  const Size size = poster_size_of(poster);
  // On a portrait page the height is the long side, so it reaches 760.
  EXPECT_EQ(size.height, 760u);  // a portrait page
  EXPECT_GT(size.width, 400u);
  EXPECT_TRUE(temp_entries().empty());
}

}  // namespace
}  // namespace zd
