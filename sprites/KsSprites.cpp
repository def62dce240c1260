#include "sprites/KsSprites.h"

namespace zenk {

TKsSprite::TKsSprite(IDirectDraw* directDraw) : FDirectDraw(directDraw) {}
TKsSprite::~TKsSprite() = default;
void TKsSprite::LoadFromFile(const std::string&) {}
void TKsSprite::Draw(IDirectDrawSurface*) {}
void TKsSprite::Move() {}
bool TKsSprite::IsOutside(const TRect&) const { return false; }
void TKsSprite::ClampToBounds(const TRect&) {}
void TKsSprite::DoLeave() {}
void TKsSprite::SetSpeed(int, std::int32_t) {}
void TKsSprite::SetMaxSpeed(int, std::int32_t) {}
void TKsSprite::SetColorKey(std::uint32_t) {}

TKsSpriteManager::~TKsSpriteManager() = default;
std::int32_t TKsSpriteManager::Add(TKsSprite*) { return -1; }
void TKsSpriteManager::Remove(TKsSprite*) {}
void TKsSpriteManager::MoveAll() {}
void TKsSpriteManager::DrawAll(IDirectDrawSurface*) {}

}  // namespace zenk
