// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one non-blocking step of the network layer did.
namespace qvl {

enum class [[nodiscard]] StepResult{
    Failed,  // the step's resources are released
    Complete,
    PeerClosed,  // receive steps only: the peer closed the connection
    Again,       // nothing more can happen now; call again later
};

}  // namespace qvl
