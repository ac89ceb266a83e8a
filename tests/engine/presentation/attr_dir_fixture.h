// A folder of its own for the attribute-set file: MAP_ATTRIBUTE_DIR names
// it while the object lives; the file and the folder go with it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class TempAttributeDir {
public:
    TempAttributeDir()
    {
        char tmpl[] = "/tmp/attrdirXXXXXX";
        if (mkdtemp(tmpl))
            dir = tmpl;
        path = dir + "/gorm5.att";
        setenv("MAP_ATTRIBUTE_DIR", dir.c_str(), 1);
    }
    ~TempAttributeDir()
    {
        std::remove(path.c_str());
        std::remove((path + ".tmp").c_str());
        ::rmdir(dir.c_str());
        unsetenv("MAP_ATTRIBUTE_DIR");
    }
    TempAttributeDir(const TempAttributeDir &) = delete;
    TempAttributeDir &operator=(const TempAttributeDir &) = delete;

    bool ok() const { return !dir.empty(); }
    std::string dir;
    std::string path;
};
