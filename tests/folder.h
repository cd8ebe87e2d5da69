// A folder of its own for each test case of the updates in place.
#ifndef TINTLIST_TESTS_FOLDER_H
#define TINTLIST_TESTS_FOLDER_H

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

// A folder of its own for each case, removed with what is left in it.
struct Folder {
  Folder() {
    char tmpl[] = "/tmp/tintlist-inplace-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    path = tmpl;
  }
  ~Folder() {
    chmod(path.c_str(), 0755);
    for (const std::string& n : names())
      if (unlink((path + "/" + n).c_str()) != 0) rmdir((path + "/" + n).c_str());
    rmdir(path.c_str());
  }
  std::string put(const std::string& name, const std::string& text) const {
    std::string p = path + "/" + name;
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + p);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
  }
  std::set<std::string> names() const {
    std::set<std::string> s;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") s.insert(e->d_name);
      closedir(d);
    }
    return s;
  }
  std::string path;
};

#endif
