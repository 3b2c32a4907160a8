/*
 * Chooses the font-family list for the interface by predicting, from a fontconfig configuration,
 * whether the engine would accept a name. A family counts if it is installed, if a strong or same
 * alias applies, or if the best match is the configuration's first name for it. ui_font_families()
 * asks this for two names in turn.
 */
#include "src/ui_font.hpp"

#include <strings.h>

#include <string>

namespace tavlen {

namespace {

bool same_name(const FcChar8* a, const char* b) {
  return a && b && strcasecmp(reinterpret_cast<const char*>(a), b) == 0;
}

// The caller owns the pattern and must destroy it.
FcPattern* substituted(const char* family, FcConfig* config) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  return p;
}

// A name the configuration binds strongly (or as the same) to `family`, other than itself.
bool has_strong_alias(FcPattern* p, const char* family) {
  FcValue value;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(p, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
    if (value.type == FcTypeString && binding != FcValueBindingWeak && !same_name(value.u.s, family)) return true;
  return false;
}

// Lists fonts without substitution, so an alias alone does not make a family installed.
bool installed(const char* family, FcConfig* config) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(config, p, objects);
  bool any = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(p);
  return any;
}

}  // namespace

bool engine_may_take_family(const char* family, FcConfig* config) {
  if (installed(family, config)) return true;
  FcPattern* asked = substituted(family, config);
  bool may = has_strong_alias(asked, family);
  FcChar8* first = nullptr;
  FcPatternGetString(asked, FC_FAMILY, 0, &first);
  // Copied, because first points into asked, which is destroyed before the name is used again.
  std::string first_name = first ? reinterpret_cast<const char*>(first) : "";
  if (!may) {
    // The engine also takes the best match when it is the configuration's first name for the
    // family, or a strong alias of that first name.
    FcResult result;
    FcPattern* match = FcFontMatch(config, asked, &result);
    FcChar8* got = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &got) == FcResultMatch)
      may = same_name(got, first_name.c_str());
    if (match) FcPatternDestroy(match);
  }
  FcPatternDestroy(asked);
  // If the first name is the family itself, its aliases were already examined above.
  if (!may && !first_name.empty() && !same_name(reinterpret_cast<const FcChar8*>(first_name.c_str()), family)) {
    FcPattern* leading = substituted(first_name.c_str(), config);
    may = has_strong_alias(leading, first_name.c_str());
    FcPatternDestroy(leading);
  }
  return may;
}

std::string ui_font_families(FcConfig* config) {
  // Empty means that Segoe UI itself may be taken, so no replacement list is given.
  if (engine_may_take_family("Segoe UI", config)) return "";
  return engine_may_take_family("system-ui", config) ? "system-ui, sans-serif" : "sans-serif";
}

}  // namespace tavlen
