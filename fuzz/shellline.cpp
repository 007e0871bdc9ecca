// SPDX-License-Identifier: MIT
// Feeds arbitrary text to corvane-hw's shell line parser: the words it finds lie inside the
// line, in order, and are never longer than the text they come from.
#include "fuzzsupport.h"

#include "shell.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<Shell::Token> tokens = Shell::tokenize(line);
    qsizetype previous = -1;
    qsizetype letters = 0;
    for (const Shell::Token &token : tokens) {
        FUZZ_CHECK(token.start > previous && token.start < line.size());
        FUZZ_CHECK(!line.at(token.start).isSpace());
        previous = token.start;
        letters += token.text.size();
    }
    FUZZ_CHECK(letters <= line.size());
    for (int i = 0; i <= tokens.size(); ++i) {
        const QString rest = Shell::rest(line, tokens, i);
        FUZZ_CHECK(rest.size() <= line.size());
        FUZZ_CHECK(i < tokens.size() || rest.isEmpty());
    }
    return 0;
}
