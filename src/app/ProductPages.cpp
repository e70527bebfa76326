/*
 * page joins the site, a language folder and the path: German gets "/de/" and every other id
 * "/en/". For example, forumAddress with German gives the site plus "/de/forum/".
 */
#include "app/ProductPages.h"

#include "foundation/settings/Translation.h"

namespace {

std::string page(int languageId, std::string_view path) {
    return std::string(kProductSite) + (languageId == kLanguageGerman ? "/de/" : "/en/") + std::string(path);
}

} // namespace

std::string homepageAddress(int languageId) {
    return page(languageId, "");
}

std::string forumAddress(int languageId) {
    return page(languageId, "forum/");
}

std::string donationAddress(int languageId) {
    return page(languageId, "donate/");
}
