/*
 * Gives parameter-driven components their common base, which reports them as parametric.
 */
#include "model/ParametericCom.h"

ParametericCom::ParametericCom() = default;
ParametericCom::~ParametericCom() = default;

bool ParametericCom::IsParametric() { return true; }
