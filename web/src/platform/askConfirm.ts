// The shell answers window.confirm with a promise of the user's choice; wait for it before acting.
export function askConfirm(message: string): Promise<boolean> {
  return Promise.resolve(window.confirm(message) as unknown as boolean | Promise<boolean>);
}
