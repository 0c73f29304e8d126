// pellory-cli: prints what the window would show, from the same settings file and core code.
// It only reads, except feed-url with an address or --default, which changes the one line of
// "FeedURL" and nothing else.

#include "app/cli/cli_commands.h"

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const pellory::LocaleFormats formats = [] {
        pellory::LocaleFormats f = pellory::LocaleFormats::fromCLocale();
        f.takeCldrDate();
        return f;
    }();

    // Every byte of standard output is checked: output lost to a full disk is a failure.
    pellory::cli::CheckedOutput outBuffer(1);
    std::ostream out(&outBuffer);
    const std::vector<std::string> args(argv + 1, argv + argc);
    int code = pellory::cli::runCommandLine(args, formats, std::cin, out, std::cerr);
    out.flush();
    // A command that failed has said why already; one that thinks it succeeded has not.
    if (const std::string why = outBuffer.errorText(); !why.empty() && code == 0) {
        std::cerr << "pellory-cli: cannot write to standard output: " << why << '\n';
        code = 1;
    }
    return code;
}
