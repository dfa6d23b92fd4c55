/*
 * Defines the static instance pointer, initially null, and default construction and destruction.
 */
#include "MyPlant4.h"

MyPlant4* MyPlant4::_impl = nullptr;

MyPlant4::MyPlant4() = default;

MyPlant4::~MyPlant4() = default;
