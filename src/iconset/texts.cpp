/*
 * Builds each text file of an icon set as one string by concatenation. Two escapers carry every
 * variable value: jsonString quotes it for JSON and htmlAttribute escapes it for a double-quoted
 * HTML attribute. colorText and webFolder normalise the shared inputs, so the manifest and the
 * head tags name the same folder and colour. No function keeps state, so each can be called alone
 * and in any order.
 */
#include "iconset/texts.h"

#include <cstdio>

namespace icogen::iconset {

std::string colorText(std::uint32_t rgb) {
    // Eight bytes hold '#', six digits and the terminator; the mask drops the top byte so the text
    // is always six digits, 0xFF12AB34 giving "#12AB34".
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

std::string webFolder(const std::string& prefix) {
    // Adds a slash only when none ends the prefix: "/app" becomes "/app/", "/" stays as it is, and
    // an empty prefix becomes "/".
    return prefix.ends_with('/') ? prefix : prefix + '/';
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Compared unsigned so bytes of 0x80 and above, as in UTF-8 text, pass through unescaped
        // instead of counting as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Single quotes pass through, so the result belongs inside double quotes, as headTags uses it.
std::string htmlAttribute(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string webManifest(const std::string& name, const std::string& prefix, std::uint32_t color) {
    const std::string quotedName = jsonString(name);
    const std::string quotedColor = jsonString(colorText(color));
    // File names, sizes and purposes are fixed literals and go in without escaping; only the name,
    // the start address and the colour pass through jsonString.
    auto icon = [](const char* file, const char* sizes, const char* purpose) {
        return std::string("    {\n      \"src\": \"") + file + "\",\n      \"sizes\": \"" + sizes +
               "\",\n      \"type\": \"image/png\",\n      \"purpose\": \"" + purpose + "\"\n    }";
    };
    return "{\n"
           "  \"name\": " +
           quotedName +
           ",\n"
           "  \"short_name\": " +
           quotedName +
           ",\n"
           "  \"icons\": [\n" +
           icon("icon-192.png", "192x192", "any") + ",\n" + icon("icon-512.png", "512x512", "any") +
           ",\n" + icon("icon-mask.png", "512x512", "maskable") +
           "\n"
           "  ],\n"
           "  \"start_url\": " +
           jsonString(webFolder(prefix)) +
           ",\n"
           "  \"display\": \"standalone\",\n"
           "  \"background_color\": " +
           quotedColor +
           ",\n"
           "  \"theme_color\": " +
           quotedColor + "\n}\n";
}

std::string headTags(const std::string& prefix, bool withSvg) {
    // The prefix is normalised and escaped once, and each href is it plus a fixed file name:
    // "/a&b" gives "/a&amp;b/favicon.ico".
    const std::string at = htmlAttribute(webFolder(prefix));
    std::string html = "<link rel=\"icon\" href=\"" + at + "favicon.ico\" sizes=\"32x32\">\n";
    if (withSvg) html += "<link rel=\"icon\" href=\"" + at + "icon.svg\" type=\"image/svg+xml\">\n";
    html += "<link rel=\"apple-touch-icon\" href=\"" + at + "apple-touch-icon.png\">\n";
    html += "<link rel=\"manifest\" href=\"" + at + "manifest.webmanifest\">\n";
    return html;
}

std::string xcodeContents(const std::string& fileName) {
    return "{\n"
           "  \"images\" : [\n"
           "    {\n"
           "      \"filename\" : " +
           jsonString(fileName) +
           ",\n"
           "      \"idiom\" : \"universal\",\n"
           "      \"platform\" : \"ios\",\n"
           "      \"size\" : \"1024x1024\"\n"
           "    }\n"
           "  ],\n"
           "  \"info\" : {\n"
           "    \"author\" : \"xcode\",\n"
           "    \"version\" : 1\n"
           "  }\n"
           "}\n";
}

std::string adaptiveIconXml() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
           "    <background android:drawable=\"@color/ic_launcher_background\"/>\n"
           "    <foreground android:drawable=\"@mipmap/ic_launcher_foreground\"/>\n"
           "</adaptive-icon>\n";
}

// The colour goes in unescaped because colorText yields only '#' and hex digits.
std::string launcherBackgroundXml(std::uint32_t color) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<resources>\n"
           "    <color name=\"ic_launcher_background\">" +
           colorText(color) +
           "</color>\n"
           "</resources>\n";
}

}  // namespace icogen::iconset
