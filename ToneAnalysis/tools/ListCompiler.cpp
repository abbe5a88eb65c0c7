// Compiles the tone lists when the program is built: the lexicon files of one folder and the
// valence files of another into the compiled lists the analyzer maps.
//
// Usage: ToneListCompiler LEXICON-FOLDER VALENCE-FOLDER LEXICON-OUTPUT VALENCE-OUTPUT

#include "CompiledLists.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: %s LEXICON-FOLDER VALENCE-FOLDER LEXICON-OUTPUT VALENCE-OUTPUT\n",
                     argv[0]);
        return 2;
    }
    if (!tone::analysis::compileListFolders(argv[1], argv[2], argv[3], argv[4])) {
        std::fprintf(stderr, "%s: the compiled lists could not be written\n", argv[0]);
        return 1;
    }
    return 0;
}
