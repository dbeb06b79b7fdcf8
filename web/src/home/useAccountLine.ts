import { useEffect, useState } from "react";
import { accountLine } from "../backend/session";

// The signed-in account's line, read once per mount: undefined while unknown, null without a session.
export function useAccountLine(): string | null | undefined {
  const [line, setLine] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    let mounted = true;
    void accountLine().then((answer) => {
      if (mounted) setLine(answer);
    });
    return () => {
      mounted = false;
    };
  }, []);
  return line;
}
