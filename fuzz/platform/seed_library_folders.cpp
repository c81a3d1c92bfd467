// Writes a libraryfolders.vdf in the current and in the older form as a starting corpus, so the
// fuzzer begins from nested objects, escapes and comments. Usage: seed_fuzz_library_folders DIR
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    std::ofstream current(dir + "/current");
    current << "// library list\n\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/a/.local/share/Steam\"\n"
               "\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"552154880\"\n\t\t}\n\t}\n"
               "\t\"1\" { path \"/mnt/\\\"g\\\"\\\\x\" [$LINUX] }\n}\n";
    std::ofstream older(dir + "/older");
    older << "\"LibraryFolders\"\r\n{\r\n\t\"TimeNextStatsReport\"\t\t\"1690000000\"\r\n\t\"1\"\t\t\"/mnt/games\"\r\n}\r\n";
    return current && older ? 0 : 1;
}
