/*
 * Gives a material without overrides neutral answers: the normal stays as it is and the colour
 * queries return black.
 */
#include "qel/QelMaterial.h"

QelMaterial::QelMaterial() = default;

QelMaterial::~QelMaterial() = default;

void QelMaterial::PerturbNormal(QelShadeRecord&, const Point3&) const {}

QelRGB QelMaterial::GetEmittedRadiance(const QelShadeRecord&) const { return kQelBlack; }

QelRGB QelMaterial::Shade(QelShadeRecord&) const { return kQelBlack; }

QelRGB QelMaterial::AreaLightShade(QelShadeRecord&) const { return kQelBlack; }
