function nonEmpty(value: unknown): value is string {
  return typeof value === "string" && value.trim() !== "";
}

// Turns any failure into the sentence shown to the user: the core's own text reaches the user unchanged.
export function errorText(failure: unknown, fallback: string): string {
  if (nonEmpty(failure)) return failure;
  if (failure instanceof Error && nonEmpty(failure.message)) return failure.message;
  if (typeof failure === "object" && failure !== null && "message" in failure) {
    const message = (failure as { message: unknown }).message;
    if (nonEmpty(message)) return message;
  }
  return fallback;
}
