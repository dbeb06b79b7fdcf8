export function BrandMark({ compact = false }: { compact?: boolean }) {
  const [width, height] = compact ? [24, 30] : [30, 38];
  return (
    <div className="brand-mark" role="img" aria-label="QUORVANE IT with ZizaroduDava">
      <img src="/brand/quorvane-shield-compact.svg" width={width} height={height} alt="" />
      <div>
        <div className="brand-wordmark">
          QUORVANE IT<sup>™</sup>
        </div>
        <div className="brand-product">ZizaroduDava</div>
      </div>
    </div>
  );
}
