#pragma once
// The product's web pages: the homepage, the support forum and the donation page, each in German
// for the German texts and in English for every other language. The addresses are written without
// the scheme, as the homepage command and the about box add it.
//
// The project has no site of its own yet: kProductSite is its placeholder, a host under the domain
// reserved for examples; the pages below it change with it in this one place.
#include <string>
#include <string_view>

inline constexpr std::string_view kProductSite = "www.quolmar.example.org";

// homepageAddress: the site's German or English start page for the language (the language id of the
// translation layer); likewise the forum and the donation page.
std::string homepageAddress(int languageId);
std::string forumAddress(int languageId);
std::string donationAddress(int languageId);
