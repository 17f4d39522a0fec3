#pragma once
// Reads the display list zbench-dl writes: one line a page (P), a view (T
// text, I image) or a structure element opened (B) or closed (E) before the
// next view, tab-separated, as described in DisplayList.cpp; besides, the
// fonts' folder (F), the document's information (M), its language (L) and
// the elements drawn into (N: tag, a figure's description, a cell's columns,
// the element a part belongs to), which the finishing stage is told. The floor reads the whole list before its clock
// starts.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace zbench {

struct View {
    char Kind = 'T';                    // P page, T text, I image, B element opened, E element closed (Text: its tag)
    double X = 0, Y = 0, W = 0, H = 0;  // millimetres (page: W and H only)
    std::string Frame;                  // sides L R T B, or "-"
    std::string Fill, Color;            // #rrggbb, or "-" for no fill
    std::string Family;
    double SizePt = 0;
    bool Bold = false, Italic = false, Wrap = false, Markup = false;
    char Align = 'l', VAlign = 't';
    double GapX = 0, GapY = 0;
    std::string Text;  // text or Pango markup; image: its PNG file
    bool Center = false, KeepAspect = false, Stretched = false;
};

struct DisplayList {
    std::string FontDir;
    std::vector<std::pair<std::string, std::string>> Info;  // Title, Subject, Author, Creator
    std::string Language;
    struct Note {
        std::string Tag, Alt;
        int ColSpan = 1;
        std::string PartOf;
    };
    std::vector<Note> Notes;
    std::vector<View> Views;
};

inline std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return f;
        start = tab + 1;
    }
}

inline std::string UnescapeField(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

inline DisplayList ReadDisplayList(const char* path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    DisplayList dl;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const std::vector<std::string> f = SplitTabs(line);
        View v;
        v.Kind = f[0][0];
        if (v.Kind == 'F') {
            dl.FontDir = f.size() > 1 ? f[1] : std::string();
            continue;
        }
        if (v.Kind == 'M' && f.size() >= 3) {
            dl.Info.emplace_back(f[1], UnescapeField(f[2]));
            continue;
        }
        if (v.Kind == 'N' && f.size() >= 5) {
            dl.Notes.push_back({f[1], UnescapeField(f[2]), std::atoi(f[3].c_str()), f[4]});
            continue;
        }
        if (v.Kind == 'L' && f.size() >= 2) {
            dl.Language = f[1];
            continue;
        }
        if ((v.Kind == 'B' || v.Kind == 'E') && f.size() >= 2) {
            v.Text = f[1];
            dl.Views.push_back(std::move(v));
            continue;
        }
        if (v.Kind == 'P' && f.size() >= 3) {
            v.W = std::stod(f[1]);
            v.H = std::stod(f[2]);
        } else if ((v.Kind == 'T' && f.size() >= 19) || (v.Kind == 'I' && f.size() >= 9)) {
            v.X = std::stod(f[1]);
            v.Y = std::stod(f[2]);
            v.W = std::stod(f[3]);
            v.H = std::stod(f[4]);
            v.Frame = f[5];
            if (v.Kind == 'T') {
                v.Fill = f[6];
                v.Color = f[7];
                v.Family = f[8];
                v.SizePt = std::stod(f[9]);
                v.Bold = f[10] == "1";
                v.Italic = f[11] == "1";
                v.Align = f[12][0];
                v.VAlign = f[13][0];
                v.Wrap = f[14] == "1";
                v.GapX = std::stod(f[15]);
                v.GapY = std::stod(f[16]);
                v.Markup = f[17] == "1";
                v.Text = UnescapeField(f[18]);
            } else {
                v.Center = f[6] == "1";
                v.KeepAspect = f[7] == "1";
                v.Stretched = f[8] == "1";
                if (f.size() > 9) v.Text = f[9];
            }
        } else {
            std::fprintf(stderr, "%s: a line of an unknown form\n", path);
            std::exit(2);
        }
        dl.Views.push_back(std::move(v));
    }
    return dl;
}

}  // namespace zbench
