// qv-make-template SOURCE OUT: builds a fixed report template (.xlsx) from its
// readable source; the build runs it for every source under templates/src/.
#include "templates/template_source.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv-make-template SOURCE.txt OUT.xlsx\n");
        return 2;
    }
    try {
        tpl::BuildTemplateFile(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const tpl::SourceError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
