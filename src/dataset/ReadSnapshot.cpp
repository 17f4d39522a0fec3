#include "dataset/ReadSnapshot.h"

#include "dataset/DCOMConnection.h"
#include "server/DataServer.h"

TReadSnapshot::TReadSnapshot(SDCOMConnection& connection) : connection_(connection)
{
    connection_.Server().BeginReadSnapshot();
}

TReadSnapshot::~TReadSnapshot()
{
    // A connection closed inside the scope took its snapshot with it.
    if (connection_.Connected()) connection_.Server().EndReadSnapshot();
}
