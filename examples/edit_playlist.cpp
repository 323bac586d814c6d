// A host in C++ that edits a W7P playlist through the plug-in: reads it, reports a line the
// plug-in refuses and goes on, then prints the entries and saves them in reverse order.
// Build: i686-w64-mingw32-g++ -std=c++17 -static -Iinclude examples/edit_playlist.cpp -o edit_playlist.exe
// Run:   edit_playlist IN.w7p OUT.w7p (BMK_PL_W7P.dll beside it)
#include <fstream>
#include <iostream>
#include <vector>

#include "w7p.hpp"

int main(int argc, char** argv) try {
    std::ifstream in(argc == 3 ? argv[1] : "", std::ios::binary);
    if (!in) return std::cerr << "usage: edit_playlist IN.w7p OUT.w7p\n", 2;
    w7p::Plugin plugin("BMK_PL_W7P.dll");  // found as LoadLibrary finds it: beside the program first
    w7p::Reader reader(plugin);             // for W7P: titles from whole file names, tag lines used
    std::vector<w7p::PlaylistEntry> entries;
    for (std::string line; std::getline(in, line);) try { if (auto e = reader.Read(line)) entries.push_back(*e); }
        catch (const w7p::Failure& failure) { std::cerr << argv[1] << ": " << failure.what() << '\n'; }  // and go on
    w7p::Writer writer(plugin);
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)  // the edit: the entries in reverse order
        if (std::cout << e->duration << '\t' << e->title << '\t' << e->path << '\n'; const char* why = writer.Write(*e))
            std::cerr << e->path << ": " << why << '\n';  // W7P cannot hold it: left out
    std::ofstream out(argv[2], std::ios::binary);
    return (out << writer.Finish().view()).flush() ? 0 : (std::cerr << "cannot write " << argv[2] << '\n', 2);
} catch (const w7p::Failure& failure) { return std::cerr << failure.what() << '\n', 2; }  // not loaded, or failed
