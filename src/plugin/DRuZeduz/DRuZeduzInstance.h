#pragma once
// The data module instance the plug-in's load creates.
class TDtmRuZeduz;
extern TDtmRuZeduz* DtmRuZeduz;
