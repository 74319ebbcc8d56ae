#include "cli/cli_args.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "options/option_assign.h"
#include "options/options_file.h"

namespace kelvo::cli {

bool parseCliArgs(int argc, const char* const* argv, CliArgs& out, std::string& error) {
  bool filesOnly = false;  // after "--" every argument is a file
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    auto value = [&](std::string& dest) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      dest = argv[++i];
      return true;
    };
    if (filesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
      out.files.emplace_back(arg);
    } else if (arg == "--") {
      filesOnly = true;
    } else if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--version") {
      out.version = true;
    } else if (arg == "--quiet" || arg == "-q") {
      out.quiet = true;
    } else if (arg == "--salvage") {
      out.salvage = true;
    } else if (arg == "--config") {
      if (!value(out.configPath)) return false;
      if (out.configPath.empty()) {
        error = "--config needs a file name";
        return false;
      }
    } else if (arg == "--set") {
      std::string assignment;
      if (!value(assignment)) return false;
      const size_t eq = assignment.find('=');
      if (eq == std::string::npos || eq == 0) {
        error = "--set takes NAME=VALUE, not \"" + assignment + "\"";
        return false;
      }
      out.sets.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
    } else if (arg == "--report") {
      if (!value(out.reportPath)) return false;
      if (out.reportPath.empty()) {
        error = "--report needs a file name";
        return false;
      }
    } else if (arg == "--list-compressors") {
      out.listCompressors = true;
    } else if (arg == "--compressor") {
      if (!value(out.compressor)) return false;
      if (out.compressor.empty()) {
        error = "--compressor needs a compressor name";
        return false;
      }
    } else if (arg == "--to-type2") {
      out.toType2 = true;
    } else if (arg == "--output-folder") {
      if (!value(out.outputFolder)) return false;
      out.haveOutputFolder = true;
    } else {
      error = "unknown option \"" + std::string(arg) + "\"";
      return false;
    }
  }
  if (out.help || out.version || out.listCompressors) return true;
  if (out.files.empty()) {
    error = "no input files";
    return false;
  }
  if (out.toType2 && (!out.configPath.empty() || !out.sets.empty() || out.haveOutputFolder ||
                      !out.reportPath.empty() || out.salvage || !out.compressor.empty())) {
    error = "--to-type2 takes only files (and --quiet)";
    return false;
  }
  for (const std::string& file : out.files) {
    if (file.find_first_of("\r\n") != std::string::npos) {
      error = "a file name with a line break cannot be processed: \"" + file + "\"";
      return false;
    }
  }
  return true;
}

bool buildOptions(const CliArgs& args, ProcessingOptions& opts, std::string& error) {
  opts = ProcessingOptions{};
  if (!args.configPath.empty()) {
    if (!readOptionsFile(args.configPath, opts)) {
      std::error_code ec;
      const auto status = std::filesystem::status(args.configPath, ec);
      const bool other = !ec && std::filesystem::exists(status) &&
                         !std::filesystem::is_regular_file(status);
      error = "cannot read the options file \"" + args.configPath + "\"" +
              (other ? ": not a regular file" : "");
      return false;
    }
  } else {
    const std::string path = optionsFilePath();
    if (!path.empty()) readOptionsFile(path, opts);  // a missing file leaves the defaults
  }
  for (const auto& [name, text] : args.sets) {
    if (name == "outputFolder" && text.size() > 255) {
      error = "outputFolder is longer than 255 characters";
      return false;
    }
    AssignOutcome result = assignOption(opts, name, text);
    if (!result.ok) {
      error = "--set " + name + "=" + text + ": " + result.message;
      return false;
    }
  }
  if (args.haveOutputFolder) {
    const std::string& dir = args.outputFolder;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) {
      error = "--output-folder \"" + dir + "\" is not a folder";
      return false;
    }
    // Absolute and without a final separator, so that the comparison with a source's folder
    // sees the same spelling.
    std::string folder = std::filesystem::absolute(dir, ec).lexically_normal().string();
    if (ec) folder = dir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.size() > 255) {
      error = "--output-folder \"" + folder + "\" is longer than 255 characters";
      return false;
    }
    opts.userSelectsOutputFolder = 1;
    opts.setOutputFolder(folder);
  }
  return true;
}

std::string usageText() {
  std::string text =
      "usage: kelvo-cli [--config FILE] [--set NAME=VALUE]... [--compressor NAME[:QUALITY]]\n"
      "                 [--output-folder DIR] [--salvage] [--quiet] FILE...\n"
      "       kelvo-cli --help | --version | --list-compressors\n"
      "       kelvo-cli --to-type2 FILE...\n"
      "       (--report FILE joins the first form)\n"
      "\n"
      "Converts each FILE as one batch: clip.avi gives NEWclip.avi beside it, or clip.avi in\n"
      "the output folder. A file that has the name is replaced only when it is a NEW output;\n"
      "otherwise (and for a name an earlier FILE got) the output becomes NEWclip.avi or\n"
      "NEWclip_2.avi, and a notice says so. The path of every output made is printed on\n"
      "stdout; messages and progress go to stderr. Exit status: 0 when every file gave its\n"
      "output, 1 when any was refused, failed or aborted (or the report cannot be written), 2\n"
      "for a usage error.\n"
      "\n"
      "  --config FILE         read the options from FILE instead of\n"
      "                        $XDG_CONFIG_HOME/Quorvid/Kelvo.cfg (~/.config when unset);\n"
      "                        the options file is never written\n"
      "  --set NAME=VALUE      set one option (checked as the option dialogs check it)\n"
      "  --compressor NAME[:QUALITY]\n"
      "                        compress the output with NAME (turns userSelectsCompression\n"
      "                        on): for AVI output dvsd, FFV1, HFYU, MJPG or full\n"
      "                        (uncompressed), QUALITY 0-10000; for QuickTime output\n"
      "                        (alwaysMakeQuickTime=1) dvc, dvcp, dv50, the ProRes\n"
      "                        profiles apco (422 Proxy), apcs (422 LT), apcn (422),\n"
      "                        apch (422 HQ) and ap4h (4444), avc1 (H.264), mjpa or raw,\n"
      "                        QUALITY 0-1023\n"
      "  --list-compressors    list the compressors this build offers, then stop\n"
      "  --output-folder DIR   write the outputs into DIR\n"
      "  --salvage             convert a damaged AVI (cut short, frame count 0, a short last\n"
      "                        frame) or a P2 clip with a cut video or audio file up to the\n"
      "                        damage instead of refusing it; a notice says how many frames\n"
      "                        were kept\n"
      "  --quiet               no progress line\n"
      "  --report FILE         keep a JSON account of every file in FILE, rewritten as each\n"
      "                        file ends (see the README for its layout)\n"
      "  --to-type2            rewrite each Type 1 DV-AVI FILE (one interleaved stream) as a\n"
      "                        Type 2 DV-AVI NAME-type2.avi beside it, then stop\n"
      "\n"
      "Options (NAME (default): accepted values  [dialog label]):\n";
  for (const OptionField& field : kOptionFields) {
    text += "  ";
    text += describeOptionField(field);
    text += '\n';
  }
  text += "  outputFolder (default empty): a folder, at most 255 characters\n";
  return text;
}

}  // namespace kelvo::cli
