import { useEffect, useRef, useState } from "react";
import { speaksOfADriveAway } from "./operations";

// The error line of an action on an Archive whose drive is `driveOnline`: one that says the drive is away goes when
// the drive comes back, as its flag turns from away to connected with the catalogue read again.
export function useDriveError(driveOnline: boolean | undefined): [string | null, (error: string | null) => void] {
  const [error, setError] = useState<string | null>(null);
  const was = useRef(driveOnline);
  useEffect(() => {
    const back = was.current === false && driveOnline !== false;
    was.current = driveOnline;
    if (back) setError((shown) => (speaksOfADriveAway(shown) ? null : shown));
  }, [driveOnline]);
  return [error, setError];
}
