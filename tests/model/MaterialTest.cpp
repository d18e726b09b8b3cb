/*
 * Exercises material surfaces, their texture channels, and the chains that own materials. The
 * fixture replaces the global material services with lambdas over fake textures, so resolving,
 * loading, marking and queued GL deletions can be observed without a renderer. A channel gets a
 * name first, and ResolveTextures then turns names into texture handles through the lookup.
 * Transparency and bump state are derived values: surface setters and UpdateFlags recompute them,
 * so tests that write fields directly call an update before reading them. Raw pointers handed to a
 * chain, an attribute list or a drawing slot change owner, which the tests follow with counters
 * and explicit deletes.
 */
#include "draw/Material.h"

#include "foundation/Attribute.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Textures are opaque to materials; these stand-ins are addresses with a few
// properties that the installed services report.
struct FakeTexture {
    int bitsPerPixel = 24;
    bool used = false;
    bool pending = false;
    FakeTexture* bumpForm = nullptr;
};

// The handle is just the address of the fake, so Fake must be the exact inverse, and a fake has to
// stay in place while a material refers to it.
TextureObject* Handle(FakeTexture& t) { return reinterpret_cast<TextureObject*>(&t); }
// Casts const away because some services receive a const handle, while others change the fake's
// flags.
FakeTexture* Fake(const TextureObject* t) { return reinterpret_cast<FakeTexture*>(const_cast<TextureObject*>(t)); }

class FakeTextures : public TextureLookup {
public:
    // Does not own the fakes; they are members of the fixture.
    std::map<std::string, FakeTexture*> byName;
    TextureObject* FindTexture(const char* name) const override
    {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : Handle(*it->second);
    }
};

// Lives at namespace scope so that the captureless lambda in SetUp can reach it. Entries are (GL
// name, kind) in the order they were queued.
std::vector<std::pair<uint32_t, int>> queuedNames;

class Materials : public ::testing::Test {
protected:
    void SetUp() override
    {
        theMaterialServices.textureBitsPerPixel = [](const TextureObject* t) { return Fake(t)->bitsPerPixel; };
        // A texture without a bump form stands for itself, so only "bumpy" resolves to a different
        // handle on a bump channel.
        theMaterialServices.bumpMapForm = [](TextureObject* t) {
            return Fake(t)->bumpForm ? Handle(*Fake(t)->bumpForm) : t;
        };
        // Answers true on the first marking only, which is what lets MarkTexturesUsed count a
        // texture shared by several channels once.
        theMaterialServices.markTextureUsed = [](TextureObject* t) {
            bool wasClear = !Fake(t)->used;
            Fake(t)->used = true;
            return wasClear;
        };
        // Clears the pending flag as it answers, so a second request for the same texture reports
        // nothing loaded.
        theMaterialServices.loadPendingTexture = [](TextureObject* t) {
            bool loaded = Fake(t)->pending;
            Fake(t)->pending = false;
            return loaded;
        };
        theMaterialServices.queueGLDeletion = [](uint32_t name, int kind) { queuedNames.push_back({name, kind}); };
        // Deletions queued by an earlier test would otherwise remain, since the vector outlives
        // the fixture.
        queuedNames.clear();
        textures.byName = {{"rgb", &rgb}, {"rgba", &rgba}, {"bumpy", &bumpy}};
        bumpy.bumpForm = &bumpyBump;
        rgba.bitsPerPixel = 32;
    }
    // The services are global, so they are put back to their initial state. Objects local to a
    // test body are already destroyed by now and still reached the fakes.
    void TearDown() override { theMaterialServices = MaterialServices{}; }

    FakeTexture rgb, rgba, bumpy, bumpyBump;
    FakeTextures textures;
};

}  // namespace

TEST_F(Materials, NewPropertiesHoldTheDefaultsAndSetDefaultsRestoresThemButNotTheChannels)
{
    MaterialProperties p;
    EXPECT_EQ(p.ambientColor, (ColorRGBA{224, 224, 224, 255}));
    EXPECT_EQ(p.diffuseColor, (ColorRGBA{224, 224, 224, 255}));
    EXPECT_EQ(p.specularColor, (ColorRGBA{255, 255, 255, 255}));
    EXPECT_EQ(p.emissiveColor, (ColorRGBA{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(p.ambientFactor, 0.3f);
    EXPECT_FLOAT_EQ(p.diffuseFactor, 0.7f);
    EXPECT_FLOAT_EQ(p.specularFactor, 0.2f);
    EXPECT_FLOAT_EQ(p.emissiveFactor, 0.0f);
    EXPECT_FLOAT_EQ(p.brilliance, 1.0f);
    EXPECT_FLOAT_EQ(p.phongSize, 32.0f);
    for (bool flag : p.inherit) EXPECT_TRUE(flag);
    EXPECT_TRUE(p.lockAmbientToDiffuse);
    EXPECT_FALSE(p.transparent);
    for (int i = 0; i < kTextureChannelCount; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.channels[i].bump, i == CHANNEL_BUMPMAP);
        EXPECT_EQ(p.channels[i].percent, i == CHANNEL_BUMPMAP ? 30 : 100);
        EXPECT_TRUE(p.channels[i].repeatU && p.channels[i].repeatV);
        EXPECT_FALSE(p.channels[i].inUse);
    }

    // Every value changed here differs from its default, so the later comparison fails if
    // SetDefaults misses one that Equals looks at.
    p.SetEmissiveColor(1, 0, 0);
    p.SetAlpha(0.5f);
    p.phongSize = 5.0f;
    p.toon = true;
    p.SetTextureName(CHANNEL_DIFFUSE, "rgb");
    p.SetDefaults();
    MaterialProperties fresh;
    // The channel name survives SetDefaults, so the fresh record needs the same name before the
    // two can be equal.
    fresh.SetTextureName(CHANNEL_DIFFUSE, "rgb");
    EXPECT_TRUE(p.Equals(fresh));
    EXPECT_FALSE(p.toon);
    EXPECT_FALSE(p.transparent);
    EXPECT_EQ(p.channels[CHANNEL_DIFFUSE].textureName, "rgb");
}

TEST_F(Materials, AlphaSnapsAtBothEndsAndDecidesTransparency)
{
    struct Case {
        float alpha;
        int byte;
        // Bytes are truncated, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 = 63.75
        // gives 63. Without snapping, 0.997 would give 254 and 0.004 would give 1, so the expected
        // 255 and 0 prove the snap at both ends.
        bool transparent;
    } cases[] = {{0.997f, 255, false}, {1.0f, 255, false}, {0.004f, 0, true},
                 {-3.0f, 0, true},     {0.5f, 127, true},  {0.25f, 63, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        MaterialProperties p;
        p.SetAlpha(c.alpha);
        EXPECT_EQ(p.GetAlpha(), c.byte);
        EXPECT_FALSE(p.inherit[INHERIT_ALPHA]);
        EXPECT_EQ(p.transparent, c.transparent);
    }
    // An inherited alpha below 255 does not make the record transparent.
    MaterialProperties p;
    // Written directly, not through SetAlpha, so the inherit flag for alpha stays set.
    p.diffuseColor.a = 100;
    EXPECT_FALSE(p.UpdateTransparency());
}

TEST_F(Materials, ColorSettersClampAndKeepTheMaterialAlpha)
{
    MaterialProperties p;
    p.SetAlpha(0.5f);
    p.SetDiffuseColor(1.5f, -0.2f, 0.5f);
    // 1.5 clamps to 255, -0.2 to 0, and 0.5 truncates to 127. The alpha of 127 comes from the
    // earlier SetAlpha and is not touched by the colour.
    EXPECT_EQ(p.diffuseColor, (ColorRGBA{255, 0, 127, 127}));
    p.SetEmissiveColor(0.0f, 1.0f, 0.1f);
    // Emissive gets a full alpha of 255 even though the material is half transparent; 0.1 * 255 =
    // 25.5 truncates to 25.
    EXPECT_EQ(p.emissiveColor, (ColorRGBA{0, 255, 25, 255}));
    // A stray alpha that the ambient setter must overwrite with 255.
    p.ambientColor.a = 3;
    p.SetAmbientColor(0.2f, 0.2f, 0.2f);
    EXPECT_EQ(p.ambientColor, (ColorRGBA{51, 51, 51, 255}));

    // Alpha is the first argument, followed by red, green and blue. The constructor fills ambient
    // and diffuse alike and clears the inherit flag of alpha alone.
    MaterialProperties tinted(0.5f, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(tinted.ambientColor, (ColorRGBA{255, 127, 0, 127}));
    EXPECT_EQ(tinted.diffuseColor, (ColorRGBA{255, 127, 0, 127}));
    EXPECT_TRUE(tinted.transparent);
    for (int i = 0; i < kInheritFlagCount; i++) EXPECT_EQ(tinted.inherit[i], i != INHERIT_ALPHA) << i;
}

TEST_F(Materials, LockingAmbientToDiffuseCopiesOnlyWhenTurnedOn)
{
    MaterialProperties p;
    // The lock is on by default, so it must be turned off first for the later call to count as
    // turning it on.
    p.SetLockAmbientDiffuse(false);
    p.SetDiffuseColor(1, 0, 0);
    p.SetAlpha(0.5f);
    p.SetLockAmbientDiffuse(true);
    // The whole diffuse colour is copied, including the 127 that SetAlpha stored in its alpha.
    EXPECT_EQ(p.ambientColor, (ColorRGBA{255, 0, 0, 127}));
    p.SetDiffuseColor(0, 1, 0);
    p.SetLockAmbientDiffuse(true);  // already on: nothing copied
    EXPECT_EQ(p.ambientColor, (ColorRGBA{255, 0, 0, 127}));
}

TEST_F(Materials, ChannelNumbersOutsideTheRangeAreRefused)
{
    MaterialProperties p;
    // -1 and 8 lie just outside the valid channels 0 to 7.
    for (int n : {-1, 8, 100}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(p.GetTextureChannel(n), nullptr);
        EXPECT_FALSE(p.SetTextureChannel(n, TextureChannel{}));
        p.SetPercent(n, 5);
        p.SetBlendMode(n, BLEND_DARKEN);
        p.SetAlphaMode(n, ALPHA_FINAL);
        p.SetTextureName(n, "rgb");
        EXPECT_EQ(p.GetPercent(n), 0);
        EXPECT_EQ(p.GetBlendMode(n), 0);
        EXPECT_EQ(p.GetAlphaMode(n), 0);
        EXPECT_EQ(p.GetTexture(n), nullptr);
    }
    // Proves that none of the refused writes above landed in a neighbouring channel or field that
    // Equals compares.
    EXPECT_TRUE(p.Equals(MaterialProperties{}));
}

TEST_F(Materials, PercentIsClampedAndMayGoNegativeOnlyOnTheBumpChannel)
{
    struct Case {
        // Ordinary channels clamp to 0..100, the bump channel to -100..100; so -50 becomes 0 on
        // diffuse but stays on bump, and -150 becomes -100.
        int channel, value, expected;
    } cases[] = {{CHANNEL_DIFFUSE, -50, 0},   {CHANNEL_BUMPMAP, -50, -50}, {CHANNEL_DIFFUSE, 150, 100},
                 {CHANNEL_BUMPMAP, 150, 100}, {CHANNEL_BUMPMAP, -150, -100}, {CHANNEL_SPECULAR, 42, 42}};
    for (const Case& c : cases) {
        MaterialProperties p;
        p.SetPercent(c.channel, c.value);
        EXPECT_EQ(p.GetPercent(c.channel), c.expected) << c.channel << " " << c.value;
    }

    // The bump flag belongs to the slot, not to the copied channel.
    MaterialProperties p;
    EXPECT_TRUE(p.SetTextureChannel(CHANNEL_DIFFUSE, p.channels[CHANNEL_BUMPMAP]));
    EXPECT_FALSE(p.channels[CHANNEL_DIFFUSE].bump);
    // The strength does travel with the copied channel: 30 is the bump channel's default, not the
    // 100 of diffuse.
    EXPECT_EQ(p.channels[CHANNEL_DIFFUSE].percent, 30);
    EXPECT_TRUE(p.SetTextureChannel(CHANNEL_BUMPMAP, p.channels[CHANNEL_AMBIENT]));
    EXPECT_TRUE(p.channels[CHANNEL_BUMPMAP].bump);
}

TEST_F(Materials, TexturesResolveByNameAndFinalAlphaOfA32BitImageMakesTransparent)
{
    MaterialProperties p;
    p.SetTextureName(CHANNEL_DIFFUSE, "rgb");
    p.SetTextureName(CHANNEL_BUMPMAP, "bumpy");
    p.SetTextureName(CHANNEL_SPECULAR, "missing");
    // Counts textures found, not names: "missing" has a name but no texture, so three named
    // channels give 2.
    EXPECT_EQ(p.ResolveTextures(textures), 2);
    // The mask follows the names, so the specular bit is set although its lookup failed.
    EXPECT_EQ(p.usedChannelMask, (1 << CHANNEL_DIFFUSE) | (1 << CHANNEL_BUMPMAP) | (1 << CHANNEL_SPECULAR));
    EXPECT_EQ(p.GetTexture(CHANNEL_DIFFUSE), Handle(rgb));
    EXPECT_EQ(p.GetTexture(CHANNEL_BUMPMAP), Handle(bumpyBump));
    EXPECT_EQ(p.GetTexture(CHANNEL_SPECULAR), nullptr);
    // Channels already resolved are not counted again, and a failed name still adds nothing.
    EXPECT_EQ(p.ResolveTextures(textures), 0);

    p.SetAlphaMode(CHANNEL_DIFFUSE, ALPHA_FINAL);
    EXPECT_FALSE(p.transparent);  // a 24-bit image has no alpha

    p.SetTextureName(CHANNEL_DIFFUSE, "rgba");
    // The final alpha mode set earlier survives the change of name, so resolving to the 32-bit
    // image is enough to make the record transparent.
    EXPECT_EQ(p.ResolveTextures(textures), 1);
    EXPECT_TRUE(p.channels[CHANNEL_DIFFUSE].textureAlpha);
    EXPECT_TRUE(p.transparent);
    p.SetAlphaMode(CHANNEL_DIFFUSE, ALPHA_LAYER);
    EXPECT_FALSE(p.transparent);

    // A used transparency channel is enough.
    p.SetTextureName(CHANNEL_TRANSPARENCY, "rgb");
    // The new name has not been resolved yet; being in use is what counts here, not having a
    // texture.
    EXPECT_TRUE(p.UpdateTransparency());

    // An empty name clears the channel and its resolved texture.
    p.SetTextureName(CHANNEL_DIFFUSE, "");
    EXPECT_FALSE(p.channels[CHANNEL_DIFFUSE].inUse);
    EXPECT_EQ(p.GetTexture(CHANNEL_DIFFUSE), nullptr);
}

TEST_F(Materials, PendingTexturesLoadAndMaterialsMarkTheirTexturesOnce)
{
    Material m("m");
    m.front->SetTextureName(CHANNEL_DIFFUSE, "rgb");
    // Two channels share one texture on purpose, so loading and marking must each count it once.
    m.front->SetTextureName(CHANNEL_AMBIENT, "rgb");
    m.front->ResolveTextures(textures);
    rgb.pending = true;
    EXPECT_EQ(m.front->LoadPendingTextures(), 1);
    EXPECT_EQ(m.front->LoadPendingTextures(), 0);

    m.SetBackSurface(true);
    m.back->SetTextureName(CHANNEL_EMISSIVE, "rgba");
    m.back->ResolveTextures(textures);
    // One for rgb, shared by two front channels, plus one for rgba on the back.
    EXPECT_EQ(m.MarkTexturesUsed(), 2);
    EXPECT_TRUE(rgb.used && rgba.used);
    EXPECT_EQ(m.MarkTexturesUsed(), 0);
}

TEST_F(Materials, EqualityIgnoresInheritedFieldsButNotColoursOrTextureStrength)
{
    MaterialProperties a, b;
    EXPECT_TRUE(a.Equals(b));

    b.ambientFactor = 0.9f;  // inherited: not compared
    b.diffuseColor.a = 10;
    EXPECT_TRUE(a.Equals(b));

    // Equality needs both the same flags and, where a flag is off, the same value: first the flags
    // differ, then 0.3 stands against 0.9, and only the last step matches.
    b.inherit[INHERIT_AMBIENT_FACTOR] = false;
    EXPECT_FALSE(a.Equals(b));  // the flags themselves differ
    a.inherit[INHERIT_AMBIENT_FACTOR] = false;
    EXPECT_FALSE(a.Equals(b));
    a.ambientFactor = 0.9f;
    EXPECT_TRUE(a.Equals(b));

    MaterialProperties c;
    c.SetEmissiveColor(0.5f, 0, 0);
    EXPECT_FALSE(c.Equals(MaterialProperties{}));

    MaterialProperties d, e;
    d.SetTextureName(CHANNEL_DIFFUSE, "rgb");
    e.SetTextureName(CHANNEL_DIFFUSE, "rgb");
    EXPECT_TRUE(d.Equals(e));
    e.SetPercent(CHANNEL_DIFFUSE, 40);
    EXPECT_FALSE(d.Equals(e));
}

TEST_F(Materials, UnnamedMaterialsMergeOnlyWhenTheirSurfacesMatch)
{
    Material* chain = nullptr;
    Material* strong = new Material("a");
    strong->front->SetTextureName(CHANNEL_DIFFUSE, "rgb");
    AddMaterialToList(chain, strong);

    // A local probe that is only searched for and never added, because the chain deletes its
    // members. Its name differs from "a", so a match must come from the surfaces.
    Material weak("b");
    weak.front->SetTextureName(CHANNEL_DIFFUSE, "rgb");
    weak.front->SetPercent(CHANNEL_DIFFUSE, 50);
    EXPECT_EQ(FindEqualMaterial(chain, &weak), nullptr);  // texture strength differs
    weak.front->SetPercent(CHANNEL_DIFFUSE, 100);
    EXPECT_EQ(FindEqualMaterial(chain, &weak), strong);

    weak.SetBackSurface(true);
    EXPECT_EQ(FindEqualMaterial(chain, &weak), nullptr);  // one has a back, the other not
    strong->SetBackSurface(true);
    EXPECT_EQ(FindEqualMaterial(chain, &weak), strong);
    weak.back->SetEmissiveColor(1, 1, 1);
    EXPECT_EQ(FindEqualMaterial(chain, &weak), nullptr);

    // Two default materials always match.
    Material* fallback = new Material(kDefaultMaterialName);
    // Makes the two default materials differ in phong size, 2 against 32, so a match cannot come
    // from comparing surfaces.
    fallback->front->phongSize = 2.0f;
    fallback->front->inherit[INHERIT_PHONG_SIZE] = false;
    AddMaterialToList(chain, fallback);
    Material other(" -- default --");
    EXPECT_TRUE(other.isDefault);
    EXPECT_EQ(FindEqualMaterial(chain, &other), fallback);
    FreeMaterialList(chain);
}

TEST_F(Materials, FlagsFollowBothSurfacesAndTheClassAttribute)
{
    Material m("m");
    EXPECT_FALSE(m.transparent || m.bump);
    m.SetBackSurface(true);
    ASSERT_NE(m.back, nullptr);
    m.back->SetAlpha(0.5f);
    m.back->SetTextureName(CHANNEL_NORMALMAP, "rgb");
    // The back surface was changed directly, and the material's own flags are combined from both
    // surfaces only when this runs.
    m.UpdateFlags();
    EXPECT_TRUE(m.transparent);
    EXPECT_TRUE(m.bump);
    m.SetBackSurface(false);
    EXPECT_EQ(m.back, nullptr);
    // Dropping the back surface refreshes the flags by itself; no UpdateFlags call is needed in
    // between.
    EXPECT_FALSE(m.transparent || m.bump);
    m.front->SetTextureName(CHANNEL_BUMPMAP, "bumpy");
    m.UpdateFlags();
    EXPECT_TRUE(m.bump);

    m.SetBackSurface(true);
    auto* shading = new Attribute("class");
    shading->SetString("toon");
    // The list takes ownership, so the raw pointer stays usable below as long as the material
    // lives.
    ASSERT_TRUE(m.attributes->Add(shading));
    m.UpdateFlags();
    EXPECT_TRUE(m.front->toon);
    EXPECT_TRUE(m.back->toon);
    shading->SetString("plain");
    m.UpdateFlags();
    EXPECT_FALSE(m.front->toon || m.back->toon);
    // Toon is already off here, so this checks that an integer 1 does not switch it on.
    shading->SetInt(1);  // only a string value counts
    m.UpdateFlags();
    EXPECT_FALSE(m.front->toon);

    auto front = std::make_unique<MaterialProperties>(0.5f, 1, 1, 1);
    // Cleared first, so that a true value afterwards can only come from SetFront, which also
    // refreshes the transparency flag.
    m.sampleOutOfDate = false;
    m.SetFront(std::move(front));
    EXPECT_TRUE(m.sampleOutOfDate);
    EXPECT_TRUE(m.transparent);
}

namespace {
// Adds one to the caller's counter when destroyed, so the counter must be declared before, and
// outlive, whatever owns the object.
struct CountedObject : MaterialDrawObject {
    CountedObject(int* destroyed, uint32_t glName) : destroyed(destroyed), glName(glName) {}
    ~CountedObject() override { ++*destroyed; }
    uint32_t GetGLName() const override { return glName; }
    int* destroyed;
    uint32_t glName;
};
}  // namespace

TEST_F(Materials, CopiesCarrySurfacesAndAttributesButNotSamplesOrDrawingObjects)
{
    int destroyed = 0;
    Material m("shiny");
    m.SetBackSurface(true);
    m.front->SetTextureName(CHANNEL_DIFFUSE, "rgb");
    m.front->SetPercent(CHANNEL_DIFFUSE, 60);
    m.front->glslProgram = 9;
    m.front->SetDrawingObjectSlot(new CountedObject(&destroyed, 0), 2);
    m.generatedA = std::make_unique<CountedObject>(&destroyed, 0);
    m.mark = m.inModel = m.textures = true;
    // Differs from the default of 1, so a carried value can be told from a reset one.
    m.passMaskA = 6;
    m.sampleOutOfDate = false;
    m.sampleIndex = 4;
    // Deliberately not alphabetical, so a copy that sorted or reversed the attributes would show;
    // "class" with the value "toon" also switches on toon shading.
    for (const char* name : {"zeta", "alpha", "class"}) {
        auto* a = new Attribute(name);
        a->SetString("toon");
        m.attributes->Add(a);
    }
    m.UpdateFlags();

    // The copy constructor keeps the marks and pass mask, but starts without drawing objects or a
    // GLSL program and with its sample due for renewal.
    Material copy(m);
    EXPECT_EQ(copy.name, "shiny");
    EXPECT_TRUE(copy.mark && copy.inModel && copy.textures && copy.hasBack);
    EXPECT_EQ(copy.passMaskA, 6);
    EXPECT_TRUE(copy.sampleOutOfDate);
    EXPECT_EQ(copy.sampleIndex, -1);
    EXPECT_EQ(copy.generatedA, nullptr);
    EXPECT_EQ(copy.front->glslProgram, 0u);
    EXPECT_EQ(copy.front->GetDrawingObject(2), nullptr);
    EXPECT_EQ(copy.front->GetPercent(CHANNEL_DIFFUSE), 60);
    EXPECT_TRUE(copy.front->Equals(*m.front));
    std::vector<std::string> order;
    for (NamedItem* a = copy.attributes->First(); a; a = a->next) order.push_back(a->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"zeta", "alpha", "class"}));

    // Unlike the copy constructor, Clone leaves the marks and pass mask at their defaults; name,
    // surfaces and attributes still come along.
    std::unique_ptr<Material> clone = m.Clone();
    EXPECT_EQ(clone->name, "shiny");
    EXPECT_FALSE(clone->mark || clone->inModel || clone->textures);
    EXPECT_EQ(clone->passMaskA, 1);
    EXPECT_TRUE(clone->hasBack);
    EXPECT_TRUE(clone->back->toon);  // flags recomputed from the copied attributes
    EXPECT_EQ(clone->attributes->Count(), 3);

    Material plain("plain");
    // Takes over the surfaces with their texture flag and pass mask, while the name and attribute
    // list stay those of the target.
    plain.CopySurfaces(m);
    EXPECT_TRUE(plain.hasBack && plain.textures);
    EXPECT_EQ(plain.passMaskA, 6);
    EXPECT_EQ(plain.name, "plain");
    EXPECT_EQ(plain.attributes->Count(), 0);

    // Passing the front surface itself as the back means single-sided, so no back is made; a
    // distinct pointer, as in the next case, gives one.
    Material single("single", *m.front, m.front.get());
    EXPECT_FALSE(single.hasBack);
    EXPECT_EQ(single.back, nullptr);
    Material both("both", *m.front, m.back.get());
    EXPECT_TRUE(both.hasBack);

    // Both counted objects still belong to the original; making the copies must not have destroyed
    // them.
    EXPECT_EQ(destroyed, 0);
}

TEST_F(Materials, DrawingObjectsAreOwnedPerSlotAndTheirGLNamesQueuedOnDestruction)
{
    int destroyed = 0;
    {
        MaterialProperties p;
        auto* first = new CountedObject(&destroyed, 11);
        EXPECT_EQ(p.SetDrawingObjectSlot(first, 5), nullptr);
        MaterialDrawObject* replaced = p.SetDrawingObjectSlot(new CountedObject(&destroyed, 12), 5);
        EXPECT_EQ(replaced, first);  // handed back to the caller
        // A replaced object belongs to the caller again. Since the record no longer holds it, its
        // GL name 11 never reaches the deletion queue.
        delete replaced;
        p.SetDrawingObjectSlot(new CountedObject(&destroyed, 13), 6);
        p.SetDrawingObjectSlot(new CountedObject(&destroyed, 14), 3);  // ARB ids are never deleted
        auto* refused = new CountedObject(&destroyed, 15);
        // Slots 7 and -1 are out of range, so nothing is stored and the caller still owns the
        // object and deletes it.
        EXPECT_EQ(p.SetDrawingObjectSlot(refused, 7), nullptr);
        EXPECT_EQ(p.SetDrawingObjectSlot(refused, -1), nullptr);
        delete refused;
        p.glslProgram = 20;
        EXPECT_EQ(destroyed, 2);
    }
    // The two deleted by hand plus the three still held in slots 3, 5 and 6 when the record went
    // out of scope.
    EXPECT_EQ(destroyed, 5);
    // Slots 5 and 6 queue their names with kind 0 and the GLSL program follows with kind 1; name
    // 14 from slot 3 is absent although its object was destroyed.
    EXPECT_EQ(queuedNames, (std::vector<std::pair<uint32_t, int>>{{12, 0}, {13, 0}, {20, 1}}));
}

TEST_F(Materials, ChainsFindReplaceRemoveAndFreeByName)
{
    Material* chain = nullptr;
    Material* a = new Material("a");
    Material* b = new Material("b");
    Material* c = new Material("c");
    // The return value is the position in the chain, counted from 0.
    EXPECT_EQ(AddMaterialToList(chain, a), 0);
    EXPECT_EQ(AddMaterialToList(chain, b), 1);
    EXPECT_EQ(AddMaterialToList(chain, c), 2);
    EXPECT_EQ(FindMaterialByName(chain, "b"), b);
    EXPECT_EQ(FindMaterialByName(chain, "B"), nullptr);
    EXPECT_EQ(FindMaterialByName(chain, nullptr), nullptr);

    Material* newB = new Material("b");
    // A material with a name already present takes over that position, so the pointer b must not
    // be used from here on.
    EXPECT_EQ(AddMaterialToList(chain, newB), 1);  // the old b is destroyed
    EXPECT_EQ(chain, a);
    EXPECT_EQ(a->next, newB);
    EXPECT_EQ(newB->next, c);
    EXPECT_EQ(c->next, nullptr);

    // Adding a member again changes nothing.
    EXPECT_EQ(AddMaterialToList(chain, a), 0);
    EXPECT_EQ(AddMaterialToList(chain, c), 2);
    EXPECT_EQ(a->next, newB);

    EXPECT_FALSE(RemoveMaterialFromList(chain, "zz"));
    // Removing the head moves the caller's chain pointer, which is why the chain is passed as a
    // variable and not as a copy.
    EXPECT_TRUE(RemoveMaterialFromList(chain, "a"));
    EXPECT_EQ(chain, newB);
    EXPECT_TRUE(RemoveMaterialFromList(chain, "c"));
    EXPECT_EQ(newB->next, nullptr);

    AddMaterialToList(chain, new Material("material01"));
    AddMaterialToList(chain, new Material("material03"));
    // Counts up from the given number until a name is free: 01 is taken, so 02; starting at 3, 03
    // is taken, so 04. With no chain the first candidate is used, padded to two digits.
    EXPECT_EQ(MakeUniqueMaterialName("material", 1, chain), "material02");
    EXPECT_EQ(MakeUniqueMaterialName("material", 3, chain), "material04");
    EXPECT_EQ(MakeUniqueMaterialName("b", 1, nullptr), "b01");

    FreeMaterialList(chain);
    EXPECT_EQ(chain, nullptr);
}

TEST_F(Materials, ChannelNamesAndPackedColors)
{
    // "ambiant" is accepted as a second spelling of channel 0.
    struct Case {
        const char* name;
        int index;
    } names[] = {{"ambient", 0},  {"ambiant", 0},      {"diffuse", 1},     {"specular", 2},  {"emissive", 3},
                 {"transparency", 4}, {"bumpmap", 5}, {"environment", 6}, {"normalmap", 7}};
    for (const Case& c : names) {
        int index = -1;
        EXPECT_TRUE(MaterialProperties::FindChannelByName(c.name, &index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    int index = -1;
    EXPECT_FALSE(MaterialProperties::FindChannelByName("Diffuse", &index));
    EXPECT_FALSE(MaterialProperties::FindChannelByName(nullptr, &index));
    // Failed lookups, including a wrong capital and a null name, leave the output untouched.
    EXPECT_EQ(index, -1);

    // Red sits in the lowest byte and alpha in the highest: 300 clamps to FF, -5 to 00, 128 is 80,
    // and alpha is filled in as FF, giving 0xFF8000FF.
    EXPECT_EQ(MakeColorRGBA(300, -5, 128), 0xFF800000u | 0xFFu);
    EXPECT_EQ(MakeColorRGBAf(1.5f, -1.0f, 0.5f), 0xFF7F00FFu);
    EXPECT_EQ((ColorRGBA{1, 2, 3, 4}).Packed(), 0x04030201u);
}
