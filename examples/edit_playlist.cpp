// A host in C++ that edits a W7P playlist through the plug-in: reads it, reports a line the
// plug-in refuses and goes on, then prints the entries and saves them in reverse order.
// Build: i686-w64-mingw32-g++ -std=c++17 -static -Iinclude examples/edit_playlist.cpp -o edit_playlist.exe
// Run:   edit_playlist IN.w7p OUT.w7p (BMK_PL_W7P.dll beside it)
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "w7p.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: edit_playlist IN.w7p OUT.w7p\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 2;
    }
    try {
        w7p::Plugin plugin("BMK_PL_W7P.dll");  // found as LoadLibrary finds it: beside the program first
        w7p::Reader reader(plugin);             // for W7P: titles from whole file names, tag lines used
        std::vector<w7p::PlaylistEntry> entries;
        std::string line;
        while (std::getline(in, line)) {
            try {
                auto entry = reader.Read(line);
                if (entry) entries.push_back(*entry);
            } catch (const w7p::Failure& failure) {
                std::cerr << argv[1] << ": " << failure.what() << '\n';  // the line is refused; go on
            }
        }

        // The edit: the entries in reverse order, each printed and saved.
        w7p::Writer writer(plugin);
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            std::cout << entry->duration << '\t' << entry->title << '\t' << entry->path << '\n';
            const char* problem = writer.Write(*entry);
            if (problem) std::cerr << entry->path << ": " << problem << '\n';  // W7P cannot hold it: left out
        }
        std::ofstream out(argv[2], std::ios::binary);
        out << writer.Finish().view();
        if (!out.flush()) {
            std::cerr << "cannot write " << argv[2] << '\n';
            return 2;
        }
        return 0;
    } catch (const w7p::Failure& failure) {
        std::cerr << failure.what() << '\n';  // the plug-in was not loaded, or a call failed
        return 2;
    }
}
