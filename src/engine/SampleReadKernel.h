#pragma once

namespace QuenloftCore
{
// The instruction sets Sample::readSinc runs on. The best one the processor has is chosen at
// start; "portable" is the plain loop, one tap at a time, with two table look-ups per tap. The
// vector kernels read the same tables laid out by phase and stay within 1e-6 of it.
enum class ReadKernel
{
    portable,
    sse2,
    avx2,
    avx512
};

ReadKernel getReadKernel() noexcept;

// Switches the kernel; false, and nothing changes, when the processor lacks the instructions.
// Not while audio runs: for tests and measurements.
bool setReadKernel (ReadKernel kernel) noexcept;
} // namespace QuenloftCore
