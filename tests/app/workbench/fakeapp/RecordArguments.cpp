// Stands in for an agent's desktop application: writes its arguments, one a line, to the file
// named by FERROLUNE_RECORD_ARGUMENTS, through a rename so a reader never sees half of it.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[])
{
    const char* target = std::getenv("FERROLUNE_RECORD_ARGUMENTS");
    if (target == nullptr)
        return 2;
    const std::string temporary = std::string(target) + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr)
        return 1;
    for (int index = 1; index < argc; ++index)
        std::fprintf(file, "%s\n", argv[index]);
    std::fclose(file);
    return std::rename(temporary.c_str(), target) == 0 ? 0 : 1;
}
